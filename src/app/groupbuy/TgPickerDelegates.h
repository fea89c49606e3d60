#pragma once

#include <QObject>
#include <QPointer>

#include "core/records/DealRecords.h"

// The filter protocols of the deal list: how its pickers report what was chosen.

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
