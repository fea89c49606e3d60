#pragma once

#include <QString>
#include <QUrl>

// Where the portal's servers are and the keys of the outside services. Defaults point at the sample
// portal on this machine; a config file (--config FILE or $CITYPORTAL_CONFIG) overrides them. No key
// is built in: a missing key is empty.
class Config {
public:
    static Config& instance();

    // Reads a JSON config file: {"servers": {"forum", "groupbuy", "classifieds", "site"},
    // "keys": {"appkey", "analytics", "map", "push_app_id", "push_client_key", "payment_public_key",
    // "payment_private_key", "payment_partner", "payment_seller"}, "map": {"latitude", "longitude"},
    // "payment_client": program, "payment_client_keys": file, "network": {"timeout_seconds", "total_seconds",
    // "allow_insecure_http"}}. Unknown members are ignored; returns false (and keeps what it had) when the file cannot
    // be read or is not a JSON object. A server address that isServerUrlAllowed() refuses is logged and the server
    // keeps its earlier address; a timeout that is not a positive number keeps the earlier one. The timeouts apply
    // to every request at once.
    bool load(const QString& filePath);

    // $CITYPORTAL_CONFIG, when set, through load().
    void loadFromEnvironment();

    QUrl forumBaseUrl;
    QUrl groupBuyBaseUrl;
    QUrl classifiedsBaseUrl;
    QUrl siteBaseUrl;

    QString appKey; // forum app key, sent to all three API servers
    QString analyticsKey;
    QString mapKey;
    QString pushAppId;
    QString pushClientKey;
    QString paymentPublicKey;  // one line of Base64 SubjectPublicKeyInfo
    QString paymentPrivateKey; // one line of Base64 PKCS#8
    QString paymentPartner;
    QString paymentSeller;

    // The city the deal map opens on.
    double mapCenterLatitude = kSampleCityLatitude;
    double mapCenterLongitude = kSampleCityLongitude;

    // The payment client program the payment hand-off starts (the stand-in of this repository).
    QString paymentClientProgram;
    // The key file that program registered the partner in ("payment_client_keys"); handed to it, so that it
    // finds the keys it wrote whatever data folder it is started with.
    QString paymentClientKeys;

    // Seconds a request may go without a byte moving before it fails ("network.timeout_seconds").
    double timeoutSeconds = kDefaultTimeoutSeconds;
    // Seconds a request may take in all, an upload's counted from when its body has been sent
    // ("network.total_seconds").
    double totalSeconds = kDefaultTotalSeconds;
    // Plain http to servers other than this machine ("network.allow_insecure_http"); off by default.
    bool allowInsecureHttp = false;

    // A server address the app may send passwords and tokens to: https with a host; http only to a
    // loopback address (127.0.0.0/8, ::1, localhost) or when `allowInsecureHttp`.
    static bool isServerUrlAllowed(const QUrl& url, bool allowInsecureHttp);

    // Restores the defaults, the request timeouts included (tests).
    void reset();

    static constexpr const char* kVersion = "1.4";
    static constexpr const char* kPlatformWord = "iOS";
    static constexpr int kDefaultSamplePort = 8780;
    // The sample portal's city, where its deals' shops stand.
    static constexpr double kSampleCityLatitude = 36.0611;
    static constexpr double kSampleCityLongitude = 103.8343;
    static constexpr double kDefaultTimeoutSeconds = 30;
    static constexpr double kMaxTimeoutSeconds = 600;
    static constexpr double kDefaultTotalSeconds = 180;
    static constexpr double kMaxTotalSeconds = 3600;

private:
    Config();
    void applyTimeout() const;

    bool m_insecureWarned = false; // the insecure-http warning is logged once
};
