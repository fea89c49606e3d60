/*
 * Encodes bytes to padded Base64 and decodes it in two ways through one compile-time table from
 * character to 6-bit value. The strict decoder validates as it goes and writes bytes straight into
 * a presized buffer, giving no value on any deviation. The lenient decoder first collects the
 * values it recognises and then packs them into bytes with packSextets.
 */
#include "platform/services/Base64.h"

#include <array>

namespace platform::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qint8 kNotInAlphabet = -1;

// Built at compile time: every byte maps to -1 except the 64 alphabet characters, which map to
// their positions 0 to 63.
constexpr std::array<qint8, 256> makeSextets() {
    std::array<qint8, 256> table{};
    for (auto& entry : table)
        entry = kNotInAlphabet;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<qint8>(i);
    return table;
}

constexpr std::array<qint8, 256> kSextets = makeSextets();

int sextetOf(char c) {
    return kSextets[static_cast<unsigned char>(c)];
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Packs 6-bit values (no padding) into bytes; a final group of 2 or 3 values gives 1 or 2 bytes, a lone
// final value gives nothing.
QByteArray packSextets(const QByteArray& sextets) {
    QByteArray out;
    // Four values pack into three bytes, so 3/4 of the input size is enough.
    out.reserve(sextets.size() * 3 / 4);
    const qsizetype n = sextets.size();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const quint32 v = (quint32(sextets[i]) << 18) | (quint32(sextets[i + 1]) << 12) |
                          (quint32(sextets[i + 2]) << 6) | quint32(sextets[i + 3]);
        // Each group of four values fills 24 bits, written high byte first.
        out.append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    }
    const qsizetype rest = n - i;
    // One leftover value holds only 6 bits, less than a byte, so it is dropped.
    if (rest >= 2) {
        quint32 v = (quint32(sextets[i]) << 18) | (quint32(sextets[i + 1]) << 12);
        if (rest == 3)
            v |= quint32(sextets[i + 2]) << 6;
        out.append(char(v >> 16));
        if (rest == 3)
            out.append(char(v >> 8));
    }
    return out;
}

} // namespace

QByteArray encode(QByteArrayView bytes) {
    QByteArray out;
    // Every started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    auto byteAt = [&](qsizetype k) { return quint32(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= n; i += 3) {
        const quint32 v = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
        out.append(kAlphabet[(v >> 18) & 63]).append(kAlphabet[(v >> 12) & 63]);
        out.append(kAlphabet[(v >> 6) & 63]).append(kAlphabet[v & 63]);
    }
    // One leftover byte gives two characters and "==", two leftover bytes give three characters
    // and "=".
    if (n - i == 1) {
        const quint32 v = byteAt(i) << 16;
        out.append(kAlphabet[(v >> 18) & 63]).append(kAlphabet[(v >> 12) & 63]).append("==");
    } else if (n - i == 2) {
        const quint32 v = (byteAt(i) << 16) | (byteAt(i + 1) << 8);
        out.append(kAlphabet[(v >> 18) & 63]).append(kAlphabet[(v >> 12) & 63]);
        out.append(kAlphabet[(v >> 6) & 63]).append('=');
    }
    return out;
}

std::optional<QByteArray> decodeStrict(QByteArrayView text) {
    // One pass: each character is looked up once and every four values are written as three bytes
    // straight into the output, sized for the longest result.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* const begin = out.data();
    char* write = begin;
    quint32 group = 0;
    qsizetype values = 0;
    // inGroup counts values in the current group of four; values counts all of them for the length
    // check.
    int inGroup = 0;
    int padding = 0;
    for (const char c : text) {
        const int sextet = sextetOf(c);
        if (sextet >= 0) {
            if (padding > 0)
                return std::nullopt; // data after the padding
            group = (group << 6) | quint32(sextet);
            ++values;
            if (++inGroup == 4) {
                write[0] = char(group >> 16);
                write[1] = char(group >> 8);
                write[2] = char(group);
                write += 3;
                group = 0;
                inGroup = 0;
            }
        } else if (c == '=') {
            ++padding;
        } else if (!isAsciiSpace(c)) {
            return std::nullopt; // a foreign character
        }
    }
    // One or two '=' complete a final group of three or two characters, so a lone character never passes.
    if (padding > 2 || (values + padding) % 4 != 0)
        return std::nullopt;
    if (inGroup >= 2) {
        // Shifts a short group up as if zeros followed: two values fill the top 12 bits and give
        // one byte, three give two.
        group <<= 6 * (4 - inGroup);
        *write++ = char(group >> 16);
        if (inGroup == 3)
            *write++ = char(group >> 8);
    }
    out.truncate(write - begin);
    return out;
}

QByteArray decodeLenient(QByteArrayView text) {
    QByteArray sextets;
    sextets.reserve(text.size());
    for (const char c : text) {
        // Anything after the first '=' is ignored, even alphabet characters.
        if (c == '=')
            break;
        const int sextet = sextetOf(c);
        if (sextet != kNotInAlphabet)
            sextets.append(char(sextet));
    }
    return packSextets(sextets);
}

} // namespace platform::base64
