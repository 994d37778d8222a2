#pragma once

#include <string>

namespace lokmar {

// The document root an httpd configuration names: the value of its last line that begins with
// "DocumentRoot " (case-sensitive), without its quotes and surrounding blanks; "" when there is
// no such line or the file cannot be read.
std::string GetDocumentRoot(const std::string& path);

} // namespace lokmar
