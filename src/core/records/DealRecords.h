#pragma once

#include <QDebug>
#include <QJsonValue>
#include <QList>
#include <QString>

// The records of the group-buy replies (the deal list and the deal detail) that its screens hand to each other.

// One deal of the deal list's reply. Every value is read as text; a missing one is a null QString.
struct TgDeal {
    QString id;
    // Decoded from Base64 of percent-encoded UTF-8, a number as its digits; null when missing or undecodable.
    QString title;
    QString large_image_url;
    QString team_price;
    QString market_price;
    QString end_date;
    QString current_point;
    QString shop_long; // "0" means the shop has no position
    QString shop_lat;

    static TgDeal fromJson(const QJsonValue& value);
    static QList<TgDeal> listFromJson(const QJsonValue& value);
    friend bool operator==(const TgDeal&, const TgDeal&) = default;
};

// The deal of the deal detail's reply ("team.php" `data`): unlike the list's deal its title is plain text,
// and it carries what the detail shows and hands to the order form. Every text missing is a null QString.
struct TgDealDetail {
    QString title;
    QString image; // a path under the group-buy server's "/static/"
    QString team_price;
    QString market_price;
    QString end_date;
    QString now_number;
    QString notice;
    QString detail; // the HTML description
    qint64 max_number = 0;
    qint64 min_number = 0;

    static TgDealDetail fromJson(const QJsonValue& value);
    friend bool operator==(const TgDealDetail&, const TgDealDetail&) = default;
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
