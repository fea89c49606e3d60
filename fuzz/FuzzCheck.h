#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: a broken property aborts, so libFuzzer reports it like a crash and keeps
// the input that did it.
#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__);                           \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Each run makes many small allocations in Qt and OpenSSL: without filling every new block and with a
// smaller quarantine of freed ones, AddressSanitizer costs the runs far less, and still finds a use
// after free of anything freed in the last few thousand allocations.
// Included by one source file of each fuzz target, so defined once per program.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16";
}

namespace fuzz {

// The fuzzer's input as bytes (no copy).
inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The app's log lines would flood the fuzzer's output; a failing property prints its own line. Turned
// off, a line is not even put together.
inline void silenceLog() {
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace fuzz
