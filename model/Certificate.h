#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Dates.h"

namespace mervane {

// An amount of money: a number, or empty when nothing was entered. Empty is not
// zero: a blank field stays blank on the page.
using Amount = std::optional<double>;

// A whole number of satang, the hundredth of a baht. Totals are kept in it: a
// double holds about 16 significant digits, fewer than fifteen lines at the
// fields' 13-digit limit need to the satang. A type of its own, so that a
// double never slips into a total unrounded.
struct Satang {
    std::int64_t value = 0;
    // The count without its sign; through unsigned, so that even the most
    // negative count has one.
    std::uint64_t magnitude() const
    {
        return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    }
    bool operator==(const Satang&) const = default;
};

// A total of amounts, exact to the satang, or empty as an Amount can be.
using SatangTotal = std::optional<Satang>;

struct CompanyProfile {
    std::string Name;
    std::string Address;
    std::string TaxNo;
    std::string IdNo;
    bool operator==(const CompanyProfile&) const = default;
};

struct IncomeSlot {
    DateValue Date;
    mervane::Amount Amount;
    mervane::Amount TaxAmount;
    std::string Desp; // only slots 08, 13, 14 and 15 have one
    bool operator==(const IncomeSlot&) const = default;
};

inline constexpr int kSlotCount = 15;

struct Certificate {
    std::string PayeeName;
    std::string PayeeAddress;
    std::string PayeeTaxNo;
    std::string PayeeIdNo;
    DateValue DateOut;
    std::int32_t BookNo = 0;
    std::int32_t RunNo = 0;
    int TaxType = 0;        // 1 to 7, 0 for none chosen
    int PayerCondition = 0; // 1 to 4, 0 for none chosen
    std::string ConditionText;
    // Slots[0] is slot 01, Slots[14] slot 15.
    std::array<IncomeSlot, kSlotCount> Slots{};

    IncomeSlot& slot(int number) { return Slots.at(static_cast<std::size_t>(number - 1)); }
    const IncomeSlot& slot(int number) const { return Slots.at(static_cast<std::size_t>(number - 1)); }
    bool operator==(const Certificate&) const = default;
};

// The main window's lines, and the dividend lines of the window of their own.
enum class EntryWindow { Main, Dividend };

// Which part of the form a slot belongs to, and whether it has a description.
struct SlotInfo {
    int number;
    EntryWindow window;
    bool hasDesp;
    bool despOnlyWhenCounted; // dividend descriptions print only with a counted line
};

inline constexpr std::array<SlotInfo, kSlotCount> kSlotTable{{
    {1, EntryWindow::Main, false, false},
    {2, EntryWindow::Main, false, false},
    {3, EntryWindow::Main, false, false},
    {4, EntryWindow::Main, false, false},
    {5, EntryWindow::Dividend, false, false},
    {6, EntryWindow::Dividend, false, false},
    {7, EntryWindow::Dividend, false, false},
    {8, EntryWindow::Dividend, true, true},
    {9, EntryWindow::Dividend, false, false},
    {10, EntryWindow::Dividend, false, false},
    {11, EntryWindow::Dividend, false, false},
    {12, EntryWindow::Dividend, false, false},
    {13, EntryWindow::Dividend, true, true},
    {14, EntryWindow::Main, true, false},
    {15, EntryWindow::Main, true, false},
}};

inline const SlotInfo& slotInfo(int number) { return kSlotTable.at(static_cast<std::size_t>(number - 1)); }

// The main window's rows first (01-04, then its rows 5 and 6, which are slots 14
// and 15), then the nine dividend lines.
inline constexpr std::array<int, kSlotCount> kEvaluationOrder{1, 2, 3, 4, 14, 15, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// A slot's number as the page, the JSON batch and the register name it: "07".
std::string SlotKey(int number);

// The return forms 1 to 7 as the form's check boxes name them ("ภงด.53" for 7).
inline constexpr std::array<const char*, 7> kReturnFormNames{"ภงด.1ก.", "ภงด.1ก. พิเศษ", "ภงด.2", "ภงด.3",
                                                             "ภงด.2ก.", "ภงด.3ก.",      "ภงด.53"};

} // namespace mervane
