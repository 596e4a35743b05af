/*
 * Maps a country name to a flag emoji through one table that is built on the first call and kept.
 * The table pairs lower-case names with two-letter codes, turns each code into its emoji with
 * flagOf, and lets several names share a code. The lookup lower-cases the caller's name and
 * matches it exactly against the table. A name that is not in the table gets a fixed fallback
 * symbol.
 */
#include "model/country_emoji.h"

#include <QHash>

namespace {

// A flag emoji is the two regional indicator symbols of the ISO 3166-1 alpha-2 code's letters.
QString flagOf(const char code[3]) {
    // Every letter is offset from the indicator for 'A' by its distance from 'A'. For example,
    // "US" gives 0x1F1E6 + 20 and 0x1F1E6 + 18. The code must be two upper-case ASCII letters; any
    // other character would land outside the indicator range.
    constexpr char32_t regionalA = 0x1F1E6;
    const char32_t symbols[2] = {regionalA + static_cast<char32_t>(code[0] - 'A'),
                                 regionalA + static_cast<char32_t>(code[1] - 'A')};
    // Both code points lie above the basic plane, so the QString holds four UTF-16 units.
    return QString::fromUcs4(symbols, 2);
}

const QHash<QString, QString>& emojiTable() {
    // A function-local static initialised by an immediately called lambda. The language runs it
    // once, on the first call, even with concurrent callers.
    static const QHash<QString, QString> table = [] {
        // Every key must be lower case, because countryToEmoji lower-cases its argument before the
        // lookup. A key with a capital letter could never match.
        const std::pair<const char*, const char*> entries[] = {
            {"united states", "US"},
            {"usa", "US"},
            {"us", "US"},
            {"united kingdom", "GB"},
            {"uk", "GB"},
            {"canada", "CA"},
            {"germany", "DE"},
            {"france", "FR"},
            {"japan", "JP"},
            {"australia", "AU"},
            {"netherlands", "NL"},
            {"singapore", "SG"},
            {"india", "IN"},
            {"brazil", "BR"},
            {"south korea", "KR"},
            {"korea", "KR"},
            {"italy", "IT"},
            {"spain", "ES"},
            {"switzerland", "CH"},
            {"sweden", "SE"},
            {"norway", "NO"},
            {"denmark", "DK"},
            {"finland", "FI"},
            {"ireland", "IE"},
            {"austria", "AT"},
            {"belgium", "BE"},
            {"russia", "RU"},
            {"turkey", "TR"},
            {"mexico", "MX"},
            {"poland", "PL"},
            {"portugal", "PT"},
            {"czech republic", "CZ"},
            {"czechia", "CZ"},
            {"romania", "RO"},
            {"hungary", "HU"},
            {"thailand", "TH"},
            {"vietnam", "VN"},
            {"indonesia", "ID"},
            {"malaysia", "MY"},
            {"philippines", "PH"},
            {"south africa", "ZA"},
            {"argentina", "AR"},
            {"chile", "CL"},
            {"colombia", "CO"},
            {"egypt", "EG"},
            {"israel", "IL"},
            {"uae", "AE"},
            {"united arab emirates", "AE"},
            {"hong kong", "HK"},
            {"taiwan", "TW"},
            {"new zealand", "NZ"},
            {"ukraine", "UA"},
            {"greece", "GR"},
            {"croatia", "HR"},
            {"bulgaria", "BG"},
            {"serbia", "RS"},
            {"luxembourg", "LU"},
            {"iceland", "IS"},
            {"pakistan", "PK"},
            {"bangladesh", "BD"},
            {"sri lanka", "LK"},
            {"nepal", "NP"},
            {"china", "CN"},
            {"costa rica", "CR"},
            {"panama", "PA"},
            {"peru", "PE"},
            {"venezuela", "VE"},
            {"nigeria", "NG"},
            {"kenya", "KE"},
            {"morocco", "MA"},
            {"algeria", "DZ"},
            {"tunisia", "TN"},
            {"latvia", "LV"},
            {"lithuania", "LT"},
            {"estonia", "EE"},
            {"slovakia", "SK"},
            {"slovenia", "SI"},
            {"moldova", "MD"},
            {"georgia", "GE"},
            {"cyprus", "CY"},
            {"malta", "MT"},
            {"cambodia", "KH"},
            {"myanmar", "MM"},
            {"laos", "LA"},
        };
        QHash<QString, QString> built;
        // insert overwrites, so a name listed twice keeps its later code.
        for (const auto& [name, code] : entries)
            built.insert(QString::fromLatin1(name), flagOf(code));
        return built;
    }();
    return table;
}

} // namespace

QString countryToEmoji(const QString& name) {
    // For example, "Germany" becomes "germany" and finds the DE flag, while " germany" with a
    // leading space finds nothing and gets the fallback.
    return emojiTable().value(name.toLower(), QStringLiteral("\U0001F310"));
}
