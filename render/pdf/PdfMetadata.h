#pragma once
#include <QDateTime>
#include <QString>

#include <string>

namespace mervane::pdf {

// What a file says about itself, in its Info dictionary and, the same, in its
// XMP metadata, which PDF/A (for documents kept for years) asks for.
struct DocumentInfo {
    QString title;
    QDateTime created; // also the time it was last changed
};

inline constexpr const char* kCreator = "Mervane";
inline constexpr const char* kProducer = "Mervane";

// The Info dictionary's body.
std::string InfoDictionary(const DocumentInfo& info);

// The XMP packet, in UTF-8: the Info dictionary's entries, and PDF/A-2b.
std::string XmpPacket(const DocumentInfo& info);

// A small ICC profile (version 2, display class) of the page's one colour
// space, grey with a gamma of 2.2 and a D50 white, for the file's output
// intent. Made here rather than taken from a profile package: it is a few
// hundred bytes, and carries no one's copyright.
std::string GreyIccProfile();

} // namespace mervane::pdf
