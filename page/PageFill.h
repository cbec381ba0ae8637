#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "amounts/AmountText.h"
#include "model/Certificate.h"
#include "model/Dates.h"
#include "model/WorkingState.h"
#include "page/Layout.h"

namespace mervane {

// How the clerk's system writes dates and amounts.
struct FillSettings {
    NumberSeparators separators;
    DateFormat dateFormat = ThaiDateFormat();
};

// Receives the text of a named page element, to keep.
using SetElementText = std::function<void(std::string_view element, std::string text)>;

// Evaluates the income lines in their fixed order (the dividend lines only when
// they exist), writes the counted lines' slot texts and the four descriptions,
// and adds the counted lines into the totals, which the caller has set to zero.
void FillIncomeSlots(const Certificate& certificate, WorkingState& state, const NumberSeparators& separators,
                     const DateFormat& dateFormat, const SetElementText& setText);

// One fill of the page, up to and including the profile save: writes the payer
// and payee blocks, counters, check cells, income slots, totals, the tax in
// words and the date of issue into the page's elements, then calls saveProfile.
// Stops with mervane::Error at the failing step, leaving earlier steps done:
// an empty tax total stops it before the words; a failing save stops it after
// the page is filled. Printing is the caller's business.
void FillPage(Page& page, const Certificate& certificate, WorkingState& state, const FillSettings& settings,
              const std::function<void()>& saveProfile);

// What the stamp at the top of the page says: a reprint of a voided certificate
// "ยกเลิก", a certificate that replaces an earlier version of its book and
// running number "ใบแทน"; an ordinary one has none.
enum class PageStamp { None, Void, Replacement };

// Writes the stamp; part of the windows' page-start fill, after FillPage, so
// that each generation of the preview carries it again.
void FillStamp(Page& page, PageStamp stamp);

} // namespace mervane

namespace mervane {

// The title of a file that holds the filled page: the form, its book and
// number, and the payee ("หนังสือรับรองการหักภาษี ณ ที่จ่าย เล่มที่ 1 เลขที่ 5
// – <payee>"), as readers show it in their title bars and lists.
std::string DocumentTitle(const Page& page);

} // namespace mervane
