#pragma once

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The records the group-buy screens hand to each other, and the filter protocols of the deal list.

// One deal of the deal list's reply. Every value is read as text; a missing one is a null QString.
struct TgDeal {
    QString id;
    QString title; // decoded from Base64 of percent-encoded UTF-8; null when it does not decode
    QString large_image_url;
    QString team_price;
    QString market_price;
    QString end_date;
    QString current_point;
    QString shop_long; // "0" means the shop has no position
    QString shop_lat;

    static TgDeal fromJson(const QJsonValue& value);
    static QList<TgDeal> listFromJson(const QJsonValue& value);
};

// An area; id "0" stands for all areas.
struct TgArea {
    QString id;
    QString name;

    static TgArea fromJson(const QJsonValue& value);
    static QList<TgArea> listFromJson(const QJsonValue& value);
    friend bool operator==(const TgArea&, const TgArea&) = default;
};

// A category or a sub-category; id "0" stands for "all".
struct TgCategory {
    QString id;
    QString name;

    static TgCategory fromJson(const QJsonValue& value);
    static QList<TgCategory> listFromJson(const QJsonValue& value);
    friend bool operator==(const TgCategory&, const TgCategory&) = default;
};

// The category and its sub-category as the user chose them. A sub-category with id "0" means the whole
// category and carries the category's name.
struct TgCategoryChoice {
    TgCategory category;
    TgCategory subCategory;

    // {id "0", "所有分类"} for both entries.
    static TgCategoryChoice allCategories();
    friend bool operator==(const TgCategoryChoice&, const TgCategoryChoice&) = default;
};

QDebug operator<<(QDebug debug, const TgArea& area);
QDebug operator<<(QDebug debug, const TgCategory& category);
QDebug operator<<(QDebug debug, const TgCategoryChoice& choice);
// For QCOMPARE messages.
char* toString(const TgArea& area);
char* toString(const TgCategory& category);
char* toString(const TgCategoryChoice& choice);

// The area picker reports the chosen area.
class TgSelectAreaVCDelegate {
public:
    virtual ~TgSelectAreaVCDelegate() = default;
    virtual void setSelecArea(const TgArea& area) = 0;
};

// The category picker reports the category choice.
class TgSelectCatVCDelegate {
public:
    virtual ~TgSelectCatVCDelegate() = default;
    virtual void setSelecCat(const TgCategoryChoice& choice) = 0;
};

// The sub-category picker reports the chosen sub-category.
class TgSelectSubCatVCDelegate {
public:
    virtual ~TgSelectSubCatVCDelegate() = default;
    virtual void setSelecSubCat(const TgCategory& subCategory) = 0;
};

// A delegate kept by a picker: it reads as null once the object behind it is gone, so a late call
// never reaches a deleted screen. The delegate must be a QObject.
template <typename Protocol> class DelegateRef {
public:
    DelegateRef() = default;
    explicit DelegateRef(Protocol* delegate)
        : m_object(dynamic_cast<QObject*>(delegate))
        , m_delegate(delegate) {
        Q_ASSERT_X(!delegate || m_object, "DelegateRef", "the delegate must be a QObject");
    }
    Protocol* get() const { return m_object ? m_delegate : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    Protocol* operator->() const { return get(); }

private:
    QPointer<QObject> m_object;
    Protocol* m_delegate = nullptr;
};
