#pragma once

// The web server's configuration, PHP's configuration and the service script, each filled from
// its template in services/setting/ with the values of services.ini.

#include "web/server/ConfigQuoting.h"

#include <string>
#include <string_view>
#include <vector>

namespace lokmar {

struct Placeholder {
    std::string token; // "{path}"
    std::string value;
};

// Every placeholder of text replaced by its value quoted in style, in one pass: a value that
// itself looks like a placeholder stays as it is.
std::string FillTemplate(std::string_view text, const std::vector<Placeholder>& placeholders,
                         QuoteStyle style);

enum class TemplateOutcome {
    Unchanged, // the output already held this text
    Written,   // the output is new or changed
    Failed,    // the template is missing or the output cannot be written: the output stays
};

// [apache] path, port, rootdir into "{path}", "{port}", "{rootdir}".
TemplateOutcome Update_apache_httpdconf(const std::string& templatePath,
                                        const std::string& outputPath,
                                        const std::string& servicesIniPath);
// [php] path, mysqlport into "{path}", "{mysqlport}".
TemplateOutcome Update_phpINI(const std::string& templatePath, const std::string& outputPath,
                              const std::string& servicesIniPath);
// [servicerun] path_httpd, service_name into "{path_httpd}", "{service_name}", as sh words.
TemplateOutcome Update_servicerun(const std::string& templatePath, const std::string& outputPath,
                                  const std::string& servicesIniPath);

} // namespace lokmar
