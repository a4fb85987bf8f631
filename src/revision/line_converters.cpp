// Rewrites zapit services.xml and bouquets.xml between the old and the new layout, line by line.
#include "revision/line_converters.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "convert/messages.h"
#include "convert/opening.h"
#include "revision/text_edit.h"

namespace quorvel {

namespace {

enum class StepKind {
    replace,               // every occurrence of pattern becomes text
    insert_behind_value,   // text goes right behind the quoted value of the first anchor
    remove_attribute,      // the first anchor's whole attribute, each exact occurrence
};

// Patterns, anchors and guards count only where they begin outside every quoted value, so
// a channel named "Info onid=3" keeps its name as it is.
struct Step {
    StepKind kind;
    std::string_view pattern;
    std::string_view text = {};
    // The step is skipped on a line that already holds this, so no element gets an
    // attribute twice and a file converted there and back comes out as it went in.
    std::string_view unless_line_holds = {};
    // Line ends are no markup: they are normalised wherever they stand.
    bool also_in_quotes = false;
};

// Twice, so that CR CR LF also ends up as one line feed; the output writes it as CR LF.
constexpr Step crlf_to_lf{StepKind::replace, "\r\n", "\n", {}, true};

constexpr Step services_old_to_new_steps[] = {
    crlf_to_lf,
    crlf_to_lf,
    {StepKind::insert_behind_value, "diseqc=", " position=\"0\"", " position="},
    {StepKind::replace, "symbol_rate=", "inversion=\"0\" symbol_rate=", "inversion="},
    {StepKind::replace, "service_type=\"00", "service_type=\""},
    {StepKind::replace, " channel_nr=\"0\"", ""},
    // 5 becomes 7 before 4 becomes 5, so a 4 is not carried on to 7.
    {StepKind::replace, "fec_inner=\"5\"", "fec_inner=\"7\""},
    {StepKind::replace, "fec_inner=\"4\"", "fec_inner=\"5\""},
};

constexpr Step services_new_to_old_steps[] = {
    crlf_to_lf,
    crlf_to_lf,
    {StepKind::replace, " position=\"0\"", ""},
    {StepKind::replace, " inversion=\"0\"", ""},
    {StepKind::replace, "service_type=\"", "service_type=\"00"},
    {StepKind::replace, "fec_inner=\"5\"", "fec_inner=\"4\""},
    {StepKind::replace, "fec_inner=\"7\"", "fec_inner=\"5\""},
    {StepKind::insert_behind_value, "service_type=", " channel_nr=\"0\"", " channel_nr="},
};

constexpr Step bouquets_old_to_new_steps[] = {
    crlf_to_lf,
    crlf_to_lf,
    {StepKind::replace, "onid=", "tsid=\"????\" onid=", " tsid="},
    {StepKind::insert_behind_value, "onid=", " sat_position=\"0\"", " sat_position="},
};

constexpr Step bouquets_new_to_old_steps[] = {
    crlf_to_lf,
    crlf_to_lf,
    {StepKind::remove_attribute, " tsid="},
    {StepKind::replace, " sat_position=\"0\"", ""},
};

std::span<const Step> steps_of(RuleSet rules) {
    switch (rules) {
    case RuleSet::services_old_to_new: return services_old_to_new_steps;
    case RuleSet::services_new_to_old: return services_new_to_old_steps;
    case RuleSet::bouquets_old_to_new: return bouquets_old_to_new_steps;
    case RuleSet::bouquets_new_to_old: return bouquets_new_to_old_steps;
    }
    return {};
}

// Offset just behind the closing quote of the value that directly follows the first
// anchor, npos when the anchor is missing or not followed by a value closed on the line.
std::size_t end_of_quoted_value(const std::string& line, std::string_view anchor, std::size_t* anchor_at) {
    const std::size_t found = find_unquoted(anchor, line);
    if (found == std::string::npos) return std::string::npos;
    const std::size_t opening = found + anchor.size();
    if (opening >= line.size() || line[opening] != '"') return std::string::npos;
    const std::size_t closing = line.find('"', opening + 1);
    if (closing == std::string::npos) return std::string::npos;
    if (anchor_at) *anchor_at = found;
    return closing + 1;
}

void apply_step(const Step& step, std::string& line) {
    if (!step.unless_line_holds.empty() && find_unquoted(step.unless_line_holds, line) != std::string::npos)
        return;
    switch (step.kind) {
    case StepKind::replace:
        if (step.also_in_quotes)
            replace_all(line, step.pattern, step.text);
        else
            replace_unquoted(line, step.pattern, step.text);
        return;
    case StepKind::insert_behind_value: {
        const std::size_t behind = end_of_quoted_value(line, step.pattern, nullptr);
        if (behind != std::string::npos) line.insert(behind, step.text);
        return;
    }
    case StepKind::remove_attribute: {
        std::size_t start = 0;
        const std::size_t behind = end_of_quoted_value(line, step.pattern, &start);
        if (behind == std::string::npos) return;
        const std::string attribute = line.substr(start, behind - start);
        replace_unquoted(line, attribute, "");
        return;
    }
    }
}

}  // namespace

void rewrite_line(RuleSet rules, std::string& line) {
    for (const Step& step : steps_of(rules)) apply_step(step, line);
}

int convert_lines(Ui& ui, RuleSet rules, std::string_view input, std::string& output) {
    return guard_conversion(ui, [&] {
        output.clear();
        output.reserve(input.size() + input.size() / 4);
        std::int32_t lines = 0;
        std::string line;
        for (std::size_t from = 0; from < input.size(); ++lines) {
            const std::size_t feed = input.find('\n', from);
            const std::size_t end = feed == std::string_view::npos ? input.size() : feed + 1;
            line.assign(input.substr(from, end - from));
            from = end;
            rewrite_line(rules, line);
            // The files are written as the receivers keep them: every line feed as CR LF.
            for (std::size_t at = 0;;) {
                const std::size_t next = line.find('\n', at);
                if (next == std::string::npos) {
                    output.append(line, at, std::string::npos);
                    break;
                }
                output.append(line, at, next - at);
                output += "\r\n";
                at = next + 1;
            }
        }
        set_status(ui, format_text(messages::lines_converted, lines));
        return 1;
    });
}

namespace {

int convert_file_lines(Ui& ui, const std::string& input_path, const std::string& output_path, RuleSet rules) {
    return convert_file(ui, input_path, output_path, [rules](Ui& held, std::string_view input, std::string& output) {
        return convert_lines(held, rules, input, output);
    });
}

}  // namespace

int convert_bouquets_old_to_new(Ui& ui, const std::string& input_path, const std::string& output_path) {
    if (!convert_file_lines(ui, input_path, output_path, RuleSet::bouquets_old_to_new)) return 0;
    // However many placeholders were written: the user may still pick a services file.
    ui.run_update_dialog();
    return 1;
}

int convert_bouquets_new_to_old(Ui& ui, const std::string& input_path, const std::string& output_path) {
    return convert_file_lines(ui, input_path, output_path, RuleSet::bouquets_new_to_old);
}

int convert_services_old_to_new(Ui& ui, const std::string& input_path, const std::string& output_path) {
    return convert_file_lines(ui, input_path, output_path, RuleSet::services_old_to_new);
}

int convert_services_new_to_old(Ui& ui, const std::string& input_path, const std::string& output_path) {
    return convert_file_lines(ui, input_path, output_path, RuleSet::services_new_to_old);
}

}  // namespace quorvel
