/*
 * Reads the server catalogue answer straight from its UTF-16 text into a ServerModel, without
 * building a JSON document. One PlainJson cursor is shared by all the readers and only ever moves
 * forward. readPlainServerList reads the top object; readServers fills each array element into a
 * Server built in place; readServer, readCountry and readPagination match members against fixed
 * name tables and skip unknown members. Anything outside a narrow plain form makes the whole read
 * return nothing. That includes exponents, numbers that are too long, escaped control characters
 * or surrogates, repeated keys, nesting past the depth limit and trailing text.
 */
#include "model/plain_server_list.h"

#include "model/json_fields.h"

#include <QChar>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstddef>

using namespace Qt::StringLiterals;

namespace {

// Deeper than a catalogue nests; past it the general reader decides (it has a limit of its own).
constexpr int maximumDepth = 32;
// Whole numbers of up to this many digits read the same as integers and as doubles.
constexpr int maximumDigits = 15;

// Noncharacters are U+FDD0 to U+FDEF plus every code point whose low 16 bits are FFFE or FFFF. The
// mask catches the second group in any plane: for example, 0x1FFFF & 0xFFFE gives 0xFFFE.
bool isNoncharacter(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also accepts other scripts' digits.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Accepts hex digits in either case. Any other character gives -1, which escape treats as failure.
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The index of `key` among `names`; -1 when it is none of them.
template <std::size_t count> int indexOf(QStringView key, const std::array<QLatin1StringView, count>& names) {
    // A linear search that compares against Latin-1 names without building a QString; the largest
    // table has fourteen names.
    for (std::size_t index = 0; index < count; ++index) {
        if (key == names[index])
            return int(index);
    }
    return -1;
}

// A reader of plain JSON over the answer's text. Every read returns false where the text leaves the plain form;
// the caller then gives up on the whole answer.
class PlainJson {
public:
    // The reader points into the caller's text, so that text must outlive it and every view handed
    // out by text().
    explicit PlainJson(QStringView text) : m_at(text.utf16()), m_end(text.utf16() + text.size()) {}

    // Only whitespace may follow the top object; readPlainServerList fails when anything else is
    // left over.
    bool atEnd() {
        skipSpace();
        return m_at == m_end;
    }

    void skipSpace() {
        // Only the four JSON whitespace characters are skipped.
        while (m_at < m_end && (*m_at == u' ' || *m_at == u'\n' || *m_at == u'\r' || *m_at == u'\t'))
            ++m_at;
    }

    bool take(char16_t c) {
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool startsWith(char16_t c) const { return m_at < m_end && *m_at == c; }

    // A text: `view` points into the answer when it has no escapes, else into `decoded`.
    bool text(QStringView& view, QString& decoded) {
        if (!take(u'"'))
            return false;
        // The start is kept so that a text without escapes can be returned as a view, with no
        // copy.
        const char16_t* start = m_at;
        while (m_at < m_end) {
            if (*m_at == u'"') {
                view = QStringView(start, m_at - start);
                ++m_at;
                return true;
            }
            // At the first backslash, decoding continues in escapedText, so only escaped texts
            // allocate.
            if (*m_at == u'\\')
                return escapedText(start, view, decoded);
            if (!character())
                return false;
        }
        // Reaching the end without a closing quote fails.
        return false;
    }

    bool text(QString& out) {
        QStringView view;
        QString decoded;
        if (!text(view, decoded))
            return false;
        // decoded is filled only when an escape was met; otherwise the view is copied out.
        out = decoded.isNull() ? view.toString() : std::move(decoded);
        return true;
    }

    // A number in plain form: an optional minus, digits without a leading zero, an optional fraction, no exponent.
    // `whole` is set when it has no fraction (and is not "-0").
    bool number(std::optional<qint64>& whole) {
        // Cleared first, so that a failing or fractional number never leaves an older value
        // behind.
        whole.reset();
        const bool negative = take(u'-');
        if (m_at == m_end || !isDigit(*m_at))
            return false;
        qint64 value = 0;
        // A leading zero must stand alone: "0" and "0.5" pass, but "01" fails.
        if (*m_at == u'0') {
            ++m_at;
            if (m_at < m_end && isDigit(*m_at))
                return false;
        } else {
            // Fifteen digits keep the value well within qint64, and such values are exact as
            // doubles too. A sixteenth digit fails: for example, 1234567890123456 is refused.
            for (int digits = 0; m_at < m_end && isDigit(*m_at); ++m_at, ++digits) {
                if (digits == maximumDigits)
                    return false;
                value = value * 10 + (*m_at - u'0');
            }
        }
        bool fraction = false;
        if (take(u'.')) {
            fraction = true;
            int digits = 0;
            // Fraction digits are checked and counted but not kept; whole then stays empty, which
            // value and optionalInteger refuse.
            for (; m_at < m_end && isDigit(*m_at); ++m_at, ++digits) {
                if (digits == maximumDigits)
                    return false;
            }
            if (digits == 0)
                return false;
        }
        // An exponent such as "1e3" fails here instead of being read as a number.
        if (m_at < m_end && (*m_at == u'e' || *m_at == u'E'))
            return false;
        // For example, "-5" gives -5, while "5.0" and "-0" give no whole value, so integer readers
        // fail on them.
        if (!fraction && !(negative && value == 0))
            whole = negative ? -value : value;
        return true;
    }

    // Nothing is consumed on a mismatch, so callers can try "null", then "true", then "false" at
    // the same spot.
    bool literal(QLatin1StringView word) {
        if (m_end - m_at < word.size())
            return false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (m_at[i] != char16_t(word[i].unicode()))
                return false;
        }
        m_at += word.size();
        return true;
    }

    // Calls `member(key, depth)` for each member of an object; it reads the value.
    template <typename Member> bool object(int depth, Member member) {
        // The top object is at depth 0 and each nesting adds one. An object or array at depth 33
        // therefore fails.
        if (depth > maximumDepth || !take(u'{'))
            return false;
        skipSpace();
        if (take(u'}'))
            return true;
        // Each member is read as key, colon, then the value, which the callback reads with the
        // depth its value sits at.
        do {
            skipSpace();
            QStringView key;
            QString decoded;
            if (!text(key, decoded))
                return false;
            skipSpace();
            if (!take(u':'))
                return false;
            skipSpace();
            if (!member(key, depth + 1))
                return false;
            skipSpace();
        } while (take(u','));
        // A trailing comma before the closing brace fails, because the next key then finds no
        // quote.
        return take(u'}');
    }

    // Calls `element(depth)` for each element of an array; it reads the element.
    template <typename Element> bool array(int depth, Element element) {
        if (depth > maximumDepth || !take(u'['))
            return false;
        skipSpace();
        if (take(u']'))
            return true;
        do {
            skipSpace();
            if (!element(depth + 1))
                return false;
            skipSpace();
        } while (take(u','));
        return take(u']');
    }

    // Any plain value, checked and passed over.
    bool skipValue(int depth) {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case u'"': {
            QStringView view;
            QString decoded;
            return text(view, decoded);
        }
        case u'{':
            // Skipped values are still checked fully and recursively, under the same depth limit.
            return object(depth, [this](QStringView, int inner) { return skipValue(inner); });
        case u'[':
            return array(depth, [this](int inner) { return skipValue(inner); });
        case u't':
            return literal("true"_L1);
        case u'f':
            return literal("false"_L1);
        case u'n':
            return literal("null"_L1);
        // Anything else is tried as a number, so an unknown letter fails there.
        default: {
            std::optional<qint64> whole;
            return number(whole);
        }
        }
    }

    // A value kept as sent: a text, a whole number, a flag or null.
    bool value(QJsonValue& out) {
        // Keeps only texts, null, flags and whole numbers. A fraction such as 1.5 fails because no
        // whole value comes back.
        if (startsWith(u'"')) {
            QString text;
            if (!this->text(text))
                return false;
            out = QJsonValue(text);
            return true;
        }
        if (literal("null"_L1)) {
            out = QJsonValue();
            return true;
        }
        if (literal("true"_L1)) {
            out = QJsonValue(true);
            return true;
        }
        if (literal("false"_L1)) {
            out = QJsonValue(false);
            return true;
        }
        std::optional<qint64> whole;
        if (!number(whole) || !whole)
            return false;
        out = QJsonValue(*whole);
        return true;
    }

    // "null" leaves out untouched, so a member sent as null stays empty.
    bool optionalText(std::optional<QString>& out) {
        if (literal("null"_L1))
            return true;
        QString text;
        if (!this->text(text))
            return false;
        out = std::move(text);
        return true;
    }

    bool optionalInteger(std::optional<qint64>& out) {
        if (literal("null"_L1))
            return true;
        // Succeeds only for a whole number: "12" passes, but "12.5" and "-0" fail.
        return number(out) && out.has_value();
    }

    bool optionalDate(std::optional<QDateTime>& out) {
        if (literal("null"_L1))
            return true;
        QStringView view;
        QString decoded;
        if (!text(view, decoded))
            return false;
        // The view is parsed without a copy; a text that is not a date makes the whole read fail.
        out = JsonFields::parseDate(view);
        return out.has_value();
    }

private:
    // One character of a text other than an escape or the closing quote: no control character, no lone
    // surrogate, no noncharacter (parsers differ on those).
    bool character() {
        // Below 0x20 fails; anything up to the surrogates passes; from 0xE000 a character passes
        // unless it is a noncharacter. A high surrogate must be followed by a low surrogate whose
        // combined code point is not a noncharacter.
        const char16_t c = *m_at;
        if (c < 0x20)
            return false;
        if (c < 0xD800) {
            ++m_at;
            return true;
        }
        if (c >= 0xE000) {
            if (isNoncharacter(c))
                return false;
            ++m_at;
            return true;
        }
        // A unit of 0xDC00 or more here is a low surrogate with no high surrogate before it.
        if (c >= 0xDC00 || m_end - m_at < 2 || !QChar::isLowSurrogate(m_at[1]) ||
            isNoncharacter(QChar::surrogateToUcs4(c, m_at[1])))
            return false;
        m_at += 2;
        return true;
    }

    bool escapedText(const char16_t* start, QStringView& view, QString& decoded) {
        // Copies the unescaped part read so far, so that appends can follow.
        decoded = QStringView(start, m_at - start).toString();
        while (m_at < m_end) {
            if (*m_at == u'"') {
                ++m_at;
                view = decoded;
                return true;
            }
            if (*m_at == u'\\') {
                if (!escape(decoded))
                    return false;
                continue;
            }
            // Each run between escapes is checked character by character and then appended in one
            // piece.
            const char16_t* run = m_at;
            while (m_at < m_end && *m_at != u'"' && *m_at != u'\\') {
                if (!character())
                    return false;
            }
            decoded.append(QStringView(run, m_at - run));
        }
        return false;
    }

    bool escape(QString& decoded) {
        // Needs both the backslash and the letter after it.
        if (m_end - m_at < 2)
            return false;
        const char16_t kind = m_at[1];
        m_at += 2;
        switch (kind) {
        case u'"':
        case u'\\':
        case u'/':
            decoded.append(QChar(kind));
            return true;
        case u'b':
            decoded.append(u'\b');
            return true;
        case u'f':
            decoded.append(u'\f');
            return true;
        case u'n':
            decoded.append(u'\n');
            return true;
        case u'r':
            decoded.append(u'\r');
            return true;
        case u't':
            decoded.append(u'\t');
            return true;
        case u'u': {
            if (m_end - m_at < 4)
                return false;
            char16_t code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigit(m_at[i]);
                if (digit < 0)
                    return false;
                code = char16_t(code * 16 + digit);
            }
            m_at += 4;
            // Control characters, surrogates and noncharacters are left to the general reader.
            if (code < 0x20 || QChar::isSurrogate(code) || isNoncharacter(code))
                return false;
            decoded.append(QChar(code));
            return true;
        }
        default:
            return false;
        }
    }

    const char16_t* m_at;
    const char16_t* m_end;
};

// Which members an object had: a key given twice is left to the general reader.
class SeenMembers {
public:
    // One bit per name index, which fits indexes up to 31; the largest table uses fourteen. A key
    // seen twice returns false, which fails the whole read.
    bool firstTime(int index) {
        const quint32 bit = quint32(1) << index;
        if (m_seen & bit)
            return false;
        m_seen |= bit;
        return true;
    }

private:
    quint32 m_seen = 0;
};

bool readCountry(PlainJson& json, int depth, Country& country) {
    // The table order must match the switch cases below, which select by index.
    static constexpr std::array names{"created_at"_L1, "icon"_L1, "id"_L1, "name"_L1, "status"_L1, "updated_at"_L1};
    SeenMembers seen;
    return json.object(depth, [&](QStringView key, int inner) {
        const int index = indexOf(key, names);
        if (index < 0)
            return json.skipValue(inner);
        if (!seen.firstTime(index))
            return false;
        switch (index) {
        case 0:
            return json.optionalDate(country.createdAt);
        case 1:
            return json.optionalText(country.icon);
        case 2:
            return json.optionalInteger(country.id);
        case 3:
            return json.optionalText(country.name);
        case 4:
            return json.optionalInteger(country.status);
        // Index 5, the last name.
        default:
            return json.optionalDate(country.updatedAt);
        }
    });
}

bool readServer(PlainJson& json, int depth, Server& server) {
    static constexpr std::array names{"id"_L1,
                                      "country_id"_L1,
                                      "vpn_country"_L1,
                                      "name"_L1,
                                      "vpn_credentials_username"_L1,
                                      "vpn_credentials_password"_L1,
                                      "udp_configuration"_L1,
                                      "tcp_configuration"_L1,
                                      "ikev2_server_address"_L1,
                                      "wireguard_configuration"_L1,
                                      "status"_L1,
                                      "created_at"_L1,
                                      "updated_at"_L1,
                                      "country"_L1};
    SeenMembers seen;
    return json.object(depth, [&](QStringView key, int inner) {
        const int index = indexOf(key, names);
        if (index < 0)
            return json.skipValue(inner);
        if (!seen.firstTime(index))
            return false;
        switch (index) {
        case 0:
            // id and countryId are kept as sent, as text or as a whole number.
            return json.value(server.id);
        case 1:
            return json.value(server.countryId);
        case 2:
            return json.optionalText(server.vpnCountry);
        case 3:
            return json.optionalText(server.name);
        case 4:
            return json.optionalText(server.vpnCredentialsUsername);
        case 5:
            return json.optionalText(server.vpnCredentialsPassword);
        case 6:
            return json.optionalText(server.udpConfiguration);
        case 7:
            return json.optionalText(server.tcpConfiguration);
        case 8:
            return json.optionalText(server.ikev2ServerAddress);
        case 9:
            return json.optionalText(server.wireguardConfiguration);
        case 10:
            return json.value(server.status);
        case 11:
            return json.optionalDate(server.createdAt);
        case 12:
            return json.optionalDate(server.updatedAt);
        default:
            // A null country leaves server.country empty; otherwise a Country is built in place
            // and filled.
            if (json.literal("null"_L1))
                return true;
            return readCountry(json, inner, server.country.emplace());
        }
    });
}

bool readPagination(PlainJson& json, int depth, Pagination& pagination) {
    static constexpr std::array names{"total_items"_L1, "items_per_page"_L1, "current_page"_L1, "total_pages"_L1};
    SeenMembers seen;
    return json.object(depth, [&](QStringView key, int inner) {
        const int index = indexOf(key, names);
        if (index < 0)
            return json.skipValue(inner);
        if (!seen.firstTime(index))
            return false;
        switch (index) {
        case 0:
            return json.value(pagination.totalItems);
        case 1:
            return json.value(pagination.itemsPerPage);
        case 2:
            return json.value(pagination.currentPage);
        default:
            return json.value(pagination.totalPages);
        }
    });
}

bool readServers(PlainJson& json, int depth, std::vector<Server>& servers) {
    // "data": null gives an empty list.
    if (json.literal("null"_L1))
        return true;
    return json.array(depth, [&](int inner) {
        // Built where it stays: a thousand servers are not moved one by one.
        return readServer(json, inner, servers.emplace_back());
    });
}

} // namespace

std::optional<ServerModel> readPlainServerList(QStringView text) {
    static constexpr std::array names{"status"_L1, "message"_L1, "pagination"_L1, "data"_L1};
    PlainJson json(text);
    std::optional<ServerModel> model(std::in_place);
    SeenMembers seen;
    // object does not skip leading whitespace, so it is skipped here first.
    json.skipSpace();
    const bool read = json.object(0, [&](QStringView key, int inner) {
        const int index = indexOf(key, names);
        if (index < 0)
            return json.skipValue(inner);
        if (!seen.firstTime(index))
            return false;
        switch (index) {
        case 0:
            return json.optionalText(model->status);
        case 1:
            return json.optionalText(model->message);
        case 2:
            // A null pagination leaves model->pagination empty.
            if (json.literal("null"_L1))
                return true;
            return readPagination(json, inner, model->pagination.emplace());
        default:
            return readServers(json, inner, model->data);
        }
    });
    // The read counts only when the object parsed fully and nothing but whitespace follows it.
    if (!read || !json.atEnd())
        return std::nullopt;
    return model;
}
