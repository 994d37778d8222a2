/*
 * Fills a configuration template with values from services.ini and writes the result when it
 * differs from the file already there. The Update functions differ just in the TemplateSpec they
 * pass to FillFile, which reads the template, looks up one ini value per key, has FillTemplate
 * substitute them and replaces the output in one step. A missing template or a failed write is
 * trapped under the procedure's name and reported as Failed.
 */
#include "web/server/WebTemplates.h"

#include "core/AtomicFile.h"
#include "core/ErrorTrap.h"
#include "core/FileHelpers.h"
#include "core/Ini.h"

namespace lokmar {
namespace {

constexpr std::string_view kModule = "FormCommunication";

struct TemplateSpec {
    std::string_view procedure;
    std::string_view section;
    std::vector<std::string_view> keys; // each fills the placeholder "{" + key + "}"
    QuoteStyle style;
};

TemplateOutcome FillFile(const TemplateSpec& spec, const std::string& templatePath,
                         const std::string& outputPath, const std::string& servicesIniPath) {
    const std::string tag = std::string(spec.procedure) + "Error";
    const auto text = ReadWholeFile(templatePath);
    if (!text) {
        // An empty configuration would be worse than the last good one.
        TrapError(kModule, tag, "template missing, " + outputPath + " kept: " + templatePath);
        return TemplateOutcome::Failed;
    }
    std::vector<Placeholder> placeholders;
    // The key serves twice, as the ini key and as the placeholder: "port" reads the ini entry port
    // and fills "{port}". Renaming one means changing both the template and services.ini.
    for (const std::string_view key : spec.keys)
        placeholders.push_back(
            {"{" + std::string(key) + "}", ReadIniText(spec.section, key, servicesIniPath)});
    const std::string filled = FillTemplate(*text, placeholders, spec.style);
    // An output that cannot be read compares unequal even to an empty text, so a first run goes on
    // to write it.
    if (ReadWholeFile(outputPath) == filled)
        return TemplateOutcome::Unchanged;
    MakeDirPath(outputPath);
    if (!ReplaceFileAtomically(outputPath, filled)) {
        TrapError(kModule, tag, "cannot write " + outputPath);
        return TemplateOutcome::Failed;
    }
    return TemplateOutcome::Written;
}

} // namespace

std::string FillTemplate(std::string_view text, const std::vector<Placeholder>& placeholders,
                         QuoteStyle style) {
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t position = 0;
    while (position < text.size()) {
        const Placeholder* found = nullptr;
        if (text[position] == '{') {
            for (const Placeholder& p : placeholders) {
                // compare cuts the length at the end of text, so a template ending in "{pa" is
                // merely unequal to "{path}" and nothing is read past the end.
                if (text.compare(position, p.token.size(), p.token) == 0) {
                    found = &p;
                    break;
                }
            }
        }
        if (found) {
            out += QuoteValue(found->value, style);
            position += found->token.size();
        } else {
            // A brace that starts no known token is copied alone and the scan resumes one
            // character later, so "{{port}" gives "{" followed by the quoted port.
            out += text[position++];
        }
    }
    return out;
}

TemplateOutcome Update_apache_httpdconf(const std::string& templatePath,
                                        const std::string& outputPath,
                                        const std::string& servicesIniPath) {
    return FillFile({"Update_apache_httpdconf",
                     "apache",
                     {"path", "port", "rootdir"},
                     QuoteStyle::ApacheString},
                    templatePath, outputPath, servicesIniPath);
}

TemplateOutcome Update_phpINI(const std::string& templatePath, const std::string& outputPath,
                              const std::string& servicesIniPath) {
    return FillFile({"Update_phpINI", "php", {"path", "mysqlport"}, QuoteStyle::PhpIniString},
                    templatePath, outputPath, servicesIniPath);
}

TemplateOutcome Update_servicerun(const std::string& templatePath, const std::string& outputPath,
                                  const std::string& servicesIniPath) {
    return FillFile(
        {"Update_servicerun", "servicerun", {"path_httpd", "service_name"}, QuoteStyle::ShellWord},
        templatePath, outputPath, servicesIniPath);
}

} // namespace lokmar
