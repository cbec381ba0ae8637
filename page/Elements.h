#pragma once
#include <array>
#include <string>

// The names of the page elements that the fill writes. They are the layout
// table's names, which stay as the certificate's design has them; code says
// what an element holds through these constants instead.
namespace mervane::element {

// The payer's block in the header band.
inline constexpr const char* kPayerName = "ppLabel59";
inline constexpr const char* kPayerAddress = "ppLabel60";
inline constexpr const char* kPayerTaxNo = "ppLabel25";
inline constexpr const char* kPayerIdNo = "ppLabel58";

// The payee's block. The design crosses the two numbers over: the tax number
// prints in ppLabel86, the citizen number in ppLabel85.
inline constexpr const char* kPayeeName = "ppLabel83";
inline constexpr const char* kPayeeAddress = "ppLabel84";
inline constexpr const char* kPayeeIdNo = "ppLabel85";
inline constexpr const char* kPayeeTaxNo = "ppLabel86";

inline constexpr const char* kBookNo = "ppBookNo";
inline constexpr const char* kRunNo = "ppRunNo";
inline constexpr const char* kDateOut = "ppDateOut";

// Check cells of the return forms 1 to 7 and of the payer conditions 1 to 4;
// condition 4 ("other") prints its own text beside it.
inline constexpr std::array<const char*, 7> kTaxTypeCells{"ppLabel64", "ppLabel65", "ppLabel66", "ppLabel67",
                                                          "ppLabel68", "ppLabel69", "ppLabel70"};
inline constexpr std::array<const char*, 4> kConditionCells{"ppLabel54", "ppLabel55", "ppLabel56", "ppLabel57"};
inline constexpr const char* kConditionText = "ppLabel63";

// The descriptions of slots 08, 13, 14 and 15 (ppdesp8 is lower-case in the
// design).
inline constexpr const char* kDesp08 = "ppDesp7";
inline constexpr const char* kDesp13 = "ppdesp8";
inline constexpr const char* kDesp14 = "ppDesp05";
inline constexpr const char* kDesp15 = "ppDesp06";

inline constexpr const char* kTaxInWords = "ppWordAmount";
inline constexpr const char* kTaxTotal = "ppAmountTaxTotal";
inline constexpr const char* kAmountTotal = "ppAmountTotal";

// The stamp in the page's top right corner; empty on an ordinary certificate.
inline constexpr const char* kStamp = "mvStamp";

// A slot's own elements: "ppDate07", "ppAmount07", "ppTaxAmount07"; and its
// description's, or nullptr for a slot without one.
std::string SlotDateElement(int number);
std::string SlotAmountElement(int number);
std::string SlotTaxElement(int number);
const char* SlotDespElement(int number);

} // namespace mervane::element
