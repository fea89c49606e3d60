#pragma once

#include "platform/ui/Screen.h"

class QLabel;

// The payment of a placed order. For now it shows the order it was given; paying follows.
class TgPayVC : public platform::Screen {
    Q_OBJECT
public:
    explicit TgPayVC(QWidget* parent = nullptr);

    // Inputs (texts), set by the order form before the push.
    void setCheck_id(const QString& id) { m_checkId = id; }
    void setTid(const QString& tid) { m_tid = tid; }
    void setProtitle(const QString& title) { m_protitle = title; }
    void setPrice(const QString& price) { m_price = price; }
    void setNum(const QString& num) { m_num = num; }
    void setAllprice(const QString& allprice) { m_allprice = allprice; }

    QString check_id() const { return m_checkId; }
    QString tid() const { return m_tid; }
    QString protitle() const { return m_protitle; }
    QString price() const { return m_price; }
    QString num() const { return m_num; }
    QString allprice() const { return m_allprice; }

    void viewDidLoad() override;

private:
    QString m_checkId;
    QString m_tid;
    QString m_protitle;
    QString m_price;
    QString m_num;
    QString m_allprice;
};
