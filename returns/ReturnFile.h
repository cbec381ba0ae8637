#pragma once
// The return as the Revenue Department's text file (Format กลาง v2.0): one
// header record of 25 fields, then a detail record of 38 fields for each row.
#include <string>

#include "returns/ReturnRows.h"

namespace mervane {

// "1234.50": a point, two decimals, no separators.
std::string FileAmount(Satang amount);

// "15092569": DDMMYYYY in the Buddhist year; "00000000" for no date.
std::string FileDate(const DateValue& date);

// The whole file: UTF-8 with a byte-order mark, as the department's own
// sample starts, records joined by CR LF, none after the last. Throws
// mervane::Error, one failure a line, while CheckReturn finds any: no part
// of a file the department would refuse is produced.
std::string ReturnFileText(const ReturnRows& rows);

// The department's name for the file:
// "PND53_0105561000003_000000_2569_09_00_00.txt"; the last part counts the
// times the file is sent, and this is the first.
std::string ReturnFileName(const ReturnRows& rows);

} // namespace mervane
