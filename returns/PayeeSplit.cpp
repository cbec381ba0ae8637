#include "returns/PayeeSplit.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "returns/Utf8.h"

namespace mervane {

namespace {

bool StartsWith(std::string_view text, std::size_t pos, std::string_view word)
{
    if (word.empty())
        return true;
    if (pos > text.size() || text.size() - pos < word.size())
        return false;
    // The first byte, and the third, which tells Thai letters apart (all of
    // them begin with the same byte), before the whole word: a month's
    // addresses are looked at for every marker at every letter.
    if (text[pos] != word[0] || (word.size() >= 3 && text[pos + 2] != word[2]))
        return false;
    return text.substr(pos, word.size()) == word;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// ---- names ----

// Legal forms, which make the payee a juristic person (or, for the
// ordinary partnership, a body filed like one); the longest first wherever
// one begins another.
constexpr std::array<std::string_view, 14> kLegalForms{
    "ห้างหุ้นส่วนสามัญนิติบุคคล",
    "ห้างหุ้นส่วนจำกัด",
    "ห้างหุ้นส่วนสามัญ",
    "บริษัท",
    "บจก.",
    "บมจ.",
    "หจก.",
    "หสน.",
    "มูลนิธิ",
    "สมาคม",
    "สหกรณ์",
    "กิจการร่วมค้า",
    "คณะบุคคล",
    "กิจการค้าร่วม",
};

// A person's titles and ranks, as they are written before a name; a title
// may follow another ("ผศ. ดร.").
constexpr std::array<std::string_view, 78> kPersonTitles{
    // civil
    "นางสาว",
    "นาง",
    "นาย",
    "น.ส.",
    "เด็กชาย",
    "เด็กหญิง",
    "ด.ช.",
    "ด.ญ.",
    "คุณหญิง",
    "คุณ",
    "ท่านผู้หญิง",
    "หม่อมราชวงศ์",
    "หม่อมหลวง",
    "ม.ร.ว.",
    "ม.ล.",
    "Mr.",
    "Mrs.",
    "Ms.",
    "Miss",
    // academic and professional
    "ศาสตราจารย์",
    "รองศาสตราจารย์",
    "ผู้ช่วยศาสตราจารย์",
    "ศ.",
    "รศ.",
    "ผศ.",
    "ดร.",
    "นพ.",
    "พญ.",
    "ทพ.",
    "ทพญ.",
    "ภก.",
    "ภญ.",
    // army
    "พลเอก",
    "พลโท",
    "พลตรี",
    "พันเอก",
    "พันโท",
    "พันตรี",
    "ร้อยเอก",
    "ร้อยโท",
    "ร้อยตรี",
    "ว่าที่ร้อยตรี",
    "จ่าสิบเอก",
    "จ่าสิบโท",
    "จ่าสิบตรี",
    "สิบเอก",
    "สิบโท",
    "สิบตรี",
    "พล.อ.",
    "พล.ท.",
    "พล.ต.",
    "พ.อ.",
    "พ.ท.",
    "พ.ต.",
    "ร.อ.",
    "ร.ท.",
    "ร.ต.",
    "ว่าที่ ร.ต.",
    "ว่าที่ร.ต.",
    "จ.ส.อ.",
    "จ.ส.ท.",
    "จ.ส.ต.",
    "ส.อ.",
    "ส.ท.",
    "ส.ต.",
    // police, navy, air force
    "พล.ต.อ.",
    "พล.ต.ท.",
    "พล.ต.ต.",
    "พ.ต.อ.",
    "พ.ต.ท.",
    "พ.ต.ต.",
    "ร.ต.อ.",
    "ร.ต.ท.",
    "ร.ต.ต.",
    "ด.ต.",
    "น.อ.",
    "น.ท.",
    "น.ต.",
};

// The longest entry of `list` that `text` has at `pos`; 0 for none.
template <std::size_t N>
std::size_t LongestAt(std::string_view text, std::size_t pos, const std::array<std::string_view, N>& list)
{
    std::size_t best = 0;
    for (std::string_view entry : list)
        if (entry.size() > best && StartsWith(text, pos, entry))
            best = entry.size();
    return best;
}

} // namespace

std::string CollapseSpaces(std::string_view text)
{
    // Byte by byte: the spaces are ASCII but for the no-break space, C2 A0,
    // whose lead byte is never part of another character. What lies between
    // them is copied a run at a time.
    const auto spaceAt = [&](std::size_t pos) -> std::size_t {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            return 1;
        return c == '\xC2' && pos + 1 < text.size() && text[pos + 1] == '\xA0' ? 2 : 0;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t space = spaceAt(pos)) {
            pos += space;
            continue;
        }
        const std::size_t start = pos;
        while (pos < text.size() && spaceAt(pos) == 0)
            ++pos;
        if (!out.empty())
            out += ' ';
        out.append(text.substr(start, pos - start));
    }
    return out;
}

PayeeName SplitPayeeName(std::string_view name, ReturnForm form)
{
    const std::string text = CollapseSpaces(name);
    PayeeName parts;
    if (const std::size_t legal = LongestAt(text, 0, kLegalForms)) {
        parts.title = text.substr(0, legal);
        parts.firstName = Trimmed(std::string_view(text).substr(legal));
        return parts;
    }
    std::size_t pos = 0;
    while (const std::size_t title = LongestAt(text, pos, kPersonTitles)) {
        if (!parts.title.empty())
            parts.title += ' ';
        parts.title += text.substr(pos, title);
        pos += title;
        if (pos < text.size() && text[pos] == ' ')
            ++pos;
    }
    const std::string rest = text.substr(pos);
    if (form == ReturnForm::Pnd53) {
        parts.firstName = rest;
        return parts;
    }
    const std::size_t space = rest.find(' ');
    parts.firstName = rest.substr(0, space);
    if (space != std::string::npos)
        parts.surname = rest.substr(space + 1);
    return parts;
}

namespace {

// ---- addresses ----

enum class Part {
    Plain,
    HouseNo,
    Moo,
    Soi,
    Alley,
    Street,
    Tambon,
    Amphur,
    Province,
    Bangkok,
    Building,
    Floor,
    Room,
    Village
};

struct Marker {
    std::string_view word;
    Part part;
    // A short word that other words may hold is a marker only where a word
    // starts; abbreviations with a full stop and the long words are markers
    // wherever they stand, so that "ต.บ้านใหม่อ.เมือง" splits too.
    bool anywhere;
};

constexpr std::array<Marker, 34> kMarkers{{
    // A kilometre of a road ("ถ.รามอินทรา กม.8"), not a หมู่.
    {"กม.", Part::Plain, true},        {"บ้านเลขที่", Part::HouseNo, true}, {"เลขที่", Part::HouseNo, true},
    {"หมู่บ้าน", Part::Village, true},    {"หมู่ที่", Part::Moo, true},         {"หมู่", Part::Moo, false},
    {"ม.", Part::Moo, true},           {"ซอย", Part::Soi, false},        {"ซ.", Part::Soi, true},
    {"ตรอก", Part::Alley, false},      {"ถนน", Part::Street, false},     {"ถ.", Part::Street, true},
    {"แขวง", Part::Tambon, true},      {"ตำบล", Part::Tambon, true},     {"ต.", Part::Tambon, true},
    {"เขต", Part::Amphur, false},      {"อำเภอ", Part::Amphur, true},    {"อ.", Part::Amphur, true},
    {"จังหวัด", Part::Province, true},   {"จ.", Part::Province, true},     {"กรุงเทพมหานคร", Part::Bangkok, true},
    {"กรุงเทพฯ", Part::Bangkok, true},  {"กรุงเทพ", Part::Bangkok, true},  {"กทม.", Part::Bangkok, true},
    {"อาคาร", Part::Building, true},   {"ตึก", Part::Building, false},    {"ชั้นที่", Part::Floor, true},
    {"ชั้น", Part::Floor, false},        {"ห้องเลขที่", Part::Room, true},    {"ห้องที่", Part::Room, true},
    {"ห้อง", Part::Room, false},        {"Floor", Part::Floor, false},    {"Room", Part::Room, false},
    {"Bangkok", Part::Bangkok, false},
}};

bool WordStartsAt(std::string_view text, std::size_t pos)
{
    const char32_t before = utf8::Before(text, pos);
    return before == 0 || before == U' ' || before == U',' || before == U')' || utf8::IsDigit(before);
}

// Bangkok's name begins other names ("ถนนกรุงเทพกรีฑา", "กรุงเทพ-นนทบุรี"):
// it names the province only where a word ends with it.
bool BangkokEndsAt(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return true;
    const char32_t after = utf8::At(text, pos).c;
    return after == U' ' || after == U',' || utf8::IsDigit(after);
}

struct Found {
    std::size_t start;
    std::size_t end; // of the marker word
    Part part;
};

// What tells the markers apart at their first character: an ASCII byte, or
// the last six bits of a Thai letter (and one bit of the byte before, for the
// two halves of the Thai block). Others may share a key; the whole word is
// compared after it.
std::size_t KeyAt(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return lead;
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    return 0x80 | (byte(pos + 1) & 1) << 6 | (byte(pos + 2) & 0x3F);
}

// For each key, the markers that may begin there, one bit each in the
// order of kMarkers: a month's addresses are looked at for every marker at
// every character, and most characters begin none.
const std::array<std::uint64_t, 256>& MarkersByKey()
{
    static_assert(kMarkers.size() <= 64);
    static const std::array<std::uint64_t, 256> table = [] {
        std::array<std::uint64_t, 256> t{};
        for (std::size_t i = 0; i < kMarkers.size(); ++i)
            t[KeyAt(kMarkers[i].word, 0)] |= std::uint64_t{1} << i;
        return t;
    }();
    return table;
}

std::vector<Found> FindMarkers(std::string_view text)
{
    const std::array<std::uint64_t, 256>& byKey = MarkersByKey();
    std::vector<Found> found;
    for (std::size_t pos = 0; pos < text.size();) {
        const Marker* best = nullptr;
        for (std::uint64_t candidates = byKey[KeyAt(text, pos)]; candidates != 0; candidates &= candidates - 1) {
            const Marker& m = kMarkers[static_cast<std::size_t>(std::countr_zero(candidates))];
            if ((!best || m.word.size() > best->word.size()) && StartsWith(text, pos, m.word)
                && (m.anywhere || WordStartsAt(text, pos))
                && (m.part != Part::Bangkok || BangkokEndsAt(text, pos + m.word.size())))
                best = &m;
        }
        if (best) {
            if (best->part != Part::Plain)
                found.push_back({pos, pos + best->word.size(), best->part});
            pos += best->word.size();
        } else {
            pos += utf8::At(text, pos).length;
        }
    }
    return found;
}

void Append(std::string& field, std::string_view value)
{
    if (value.empty())
        return;
    if (!field.empty())
        field += ' ';
    field += value;
}

// The first word of `value`, and what follows it.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view value)
{
    const std::size_t space = value.find(' ');
    if (space == std::string::npos)
        return {value, {}};
    return {value.substr(0, space), value.substr(space + 1)};
}

bool StartsWithDigit(std::string_view text) { return !text.empty() && utf8::IsDigit(utf8::At(text, 0).c); }

// Text under no marker: a number where the house number is still missing, a
// village's name, or else part of the street.
void PlaceLoose(PayeeAddress& a, std::string_view text)
{
    while (!text.empty()) {
        if (a.houseNo.empty() && StartsWithDigit(text)) {
            auto [number, rest] = FirstWord(text);
            a.houseNo = number;
            text = rest;
            continue;
        }
        if (a.village.empty() && text.starts_with("บ้าน")) {
            a.village = text;
            return;
        }
        Append(a.street, text);
        return;
    }
}

// The postal code: five digits closing the address, not part of a longer
// number or of a house number such as "12/34567".
std::string TakePostalCode(std::string& text)
{
    std::size_t start = text.size();
    int digits = 0;
    while (start > 0 && digits < 6) {
        const char32_t c = utf8::Before(text, start);
        if (!utf8::IsDigit(c))
            break;
        start -= c < 0x80 ? 1 : 3;
        ++digits;
    }
    if (digits != 5)
        return {};
    const char32_t before = utf8::Before(text, start);
    if (before == U'/' || before == U'-')
        return {};
    std::string code = text.substr(start);
    text = std::string(Trimmed(std::string_view(text).substr(0, start)));
    return code;
}

} // namespace

PayeeAddress SplitPayeeAddress(std::string_view address)
{
    std::string text = CollapseSpaces(address);
    PayeeAddress a;
    a.postalCode = TakePostalCode(text);
    const std::vector<Found> markers = FindMarkers(text);
    const auto valueOf = [&](std::size_t i) {
        const std::size_t end = i + 1 < markers.size() ? markers[i + 1].start : text.size();
        return Trimmed(std::string_view(text).substr(markers[i].end, end - markers[i].end));
    };
    // Views of `text`, which stays as it is from here on.
    std::vector<std::string_view> loose;
    loose.push_back(Trimmed(std::string_view(text).substr(0, markers.empty() ? text.size() : markers[0].start)));
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::string_view value = valueOf(i);
        // Numbers are one word; what follows them is under no marker.
        const auto number = [&](std::string& field) {
            auto [first, rest] = FirstWord(value);
            Append(field, first);
            loose.push_back(rest);
        };
        switch (markers[i].part) {
        case Part::Plain:
            break;
        case Part::HouseNo:
            number(a.houseNo);
            break;
        case Part::Moo:
            number(a.moo);
            break;
        case Part::Floor:
            number(a.floor);
            break;
        case Part::Room:
            number(a.room);
            break;
        case Part::Soi:
            Append(a.soi, value);
            break;
        case Part::Alley:
            Append(a.soi, std::string("ตรอก").append(value));
            break;
        case Part::Street:
            Append(a.street, value);
            break;
        case Part::Tambon:
            Append(a.tambon, value);
            break;
        case Part::Amphur:
            Append(a.amphur, value);
            break;
        case Part::Province:
            Append(a.province, value);
            break;
        case Part::Building:
            Append(a.building, value);
            break;
        case Part::Village:
            Append(a.village, value);
            break;
        case Part::Bangkok:
            if (a.province.empty())
                a.province = "กรุงเทพมหานคร";
            loose.push_back(value);
            break;
        }
    }
    for (const std::string_view piece : loose)
        PlaceLoose(a, piece);
    return a;
}

} // namespace mervane
