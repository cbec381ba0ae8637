#pragma once
// The certificate keeps the payee's name and address as one line each; the
// return wants them in parts. The parts are found by the words Thai names and
// addresses mark them with, and the clerk corrects what the rule gets wrong.
#include <string>
#include <string_view>

namespace mervane {

// Which return a payee is filed on: individuals on ภ.ง.ด.3, juristic persons
// on ภ.ง.ด.53.
enum class ReturnForm { Pnd3, Pnd53 };

struct PayeeName {
    std::string title; // นาย, นางสาว, a rank, บริษัท, ห้างหุ้นส่วนจำกัด ...
    std::string firstName; // ภ.ง.ด.53: the entity's name without its title
    std::string surname;   // ภ.ง.ด.3 only; a middle name goes here before the surname
    bool operator==(const PayeeName&) const = default;
};

// Fields 27 to 38 of a detail record.
struct PayeeAddress {
    std::string building;
    std::string room;
    std::string floor;
    std::string village;
    std::string houseNo;
    std::string moo;
    std::string soi;
    std::string street;
    std::string tambon;
    std::string amphur;
    std::string province;
    std::string postalCode;
    bool operator==(const PayeeAddress&) const = default;
};

// What the clerk settled for one payee: next month starts from it.
struct PayeeParts {
    PayeeName name;
    PayeeAddress address;
    bool operator==(const PayeeParts&) const = default;
};

// Runs of spaces (and tabs, no-break spaces) made one space, none at either end.
std::string CollapseSpaces(std::string_view text);

// The title and names. A juristic person's legal form (บริษัท, ห้างหุ้นส่วน...,
// มูลนิธิ, สมาคม ...) is its title and the rest, "จำกัด" included, its name, on
// either form; a person's title is taken with or without a space after it.
PayeeName SplitPayeeName(std::string_view name, ReturnForm form);

// The address parts, each without its marker word ("ถนนสุขุมวิท" gives the
// street "สุขุมวิท"); Bangkok, however written, is the province
// "กรุงเทพมหานคร". Nothing is dropped: text under no marker goes to the street
// (or the village, when it names one: "บ้าน..."), and a house number keeps
// every character it was written with.
PayeeAddress SplitPayeeAddress(std::string_view address);

} // namespace mervane
