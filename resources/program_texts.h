#pragma once

#include <QString>

namespace velabrin {

// The help window's prose, kept as UTF-8 files with CR LF line breaks and returned as written.

// How to prepare a picture in a paint program.
QString HelpText();

// What the program is for, and the terms it is distributed on.
QString DescriptionText();

// Where to find the project and report problems.
QString ContactText();

} // namespace velabrin
