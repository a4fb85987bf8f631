// Rewrites zapit services.xml and bouquets.xml between the old and the new layout, line by line.
#include "revision/line_converters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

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

namespace {

// The one-pass form of the rule sets. Take a line whose every '=' outside the quoted
// values stands in a plain attribute, ` name="value"`, and none of whose names merely ends
// with a name the rules look for. Apart from the two line-end steps, every pattern of the
// steps above then begins with such an attribute's blank or name and ends at the latest
// with its closing quote, and every inserted text is itself such an attribute, so each
// step edits whole attributes or their values and no edit can make or break a match of a
// later step. The steps come down to decisions per attribute, taken in one pass. Any other
// line goes through the steps themselves.

struct Attribute {
    std::size_t blank;        // the space in front of the name
    std::size_t equals;       // the name lies between blank and equals
    std::size_t value_end;    // the closing quote; the value lies between it and equals + 1
    std::string_view name, value;
    int rule_name;            // index of its name among the rule set's names, -1 for another name
};

constexpr std::string_view names_of_services_old_to_new[] = {"diseqc", "position", "symbol_rate", "inversion",
                                                             "service_type", "channel_nr", "fec_inner"};
constexpr std::string_view names_of_services_new_to_old[] = {"position", "inversion", "service_type", "fec_inner",
                                                             "channel_nr"};
constexpr std::string_view names_of_bouquets_old_to_new[] = {"onid", "tsid", "sat_position"};
constexpr std::string_view names_of_bouquets_new_to_old[] = {"tsid", "sat_position"};
constexpr std::size_t most_rule_names = 7;

std::span<const std::string_view> names_of(RuleSet rules) {
    switch (rules) {
    case RuleSet::services_old_to_new: return names_of_services_old_to_new;
    case RuleSet::services_new_to_old: return names_of_services_new_to_old;
    case RuleSet::bouquets_old_to_new: return names_of_bouquets_old_to_new;
    case RuleSet::bouquets_new_to_old: return names_of_bouquets_new_to_old;
    }
    return {};
}

// A line's attributes and, for each name the rule set looks for, the first attribute of
// that name: the anchors and the guards of the steps.
struct LineAttributes {
    std::span<const std::string_view> rule_names;
    std::vector<Attribute> all;
    std::array<const Attribute*, most_rule_names> first_by_rule_name{};

    const Attribute* first(std::string_view name) const {
        for (std::size_t i = 0; i < rule_names.size(); ++i)
            if (rule_names[i] == name) return first_by_rule_name[i];
        return nullptr;
    }
    bool has(std::string_view name) const { return first(name) != nullptr; }
};

// Collects the attributes of a line (its line end left out). False when an '=' outside the
// quoted values is not in a plain attribute, or when a name only ends with one the rules
// look for ("xdiseqc" holds the pattern "diseqc="): such lines take the steps.
bool read_attributes(std::string_view text, LineAttributes& line) {
    line.all.clear();
    // The last blank, quote or '=' passed: a name runs from behind it to its '='.
    std::size_t separator = std::string_view::npos;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ') {
            separator = at;
            continue;
        }
        if (c == '"') {  // a quoted text that is no attribute value: '=' inside it does not count
            at = text.find('"', at + 1);
            if (at == std::string_view::npos) break;
            separator = at;
            continue;
        }
        if (c != '=') continue;
        if (separator == std::string_view::npos || separator + 1 == at || text[separator] != ' ') return false;
        const std::size_t blank = separator;
        if (at + 1 == text.size() || text[at + 1] != '"') return false;
        const std::size_t closing = text.find('"', at + 2);
        if (closing == std::string_view::npos) return false;
        const std::string_view name = text.substr(blank + 1, at - blank - 1);
        int rule_name = -1;
        for (std::size_t i = 0; i < line.rule_names.size(); ++i) {
            const std::string_view rule = line.rule_names[i];
            // The last and first bytes first: most names differ there, and this runs for every '='.
            if (name.size() < rule.size() || name.back() != rule.back() ||
                name[name.size() - rule.size()] != rule.front() || !name.ends_with(rule))
                continue;
            if (name.size() != rule.size()) return false;
            rule_name = static_cast<int>(i);
        }
        line.all.push_back({blank, at, closing, name, text.substr(at + 2, closing - at - 2), rule_name});
        at = closing;
        separator = closing;
    }
    line.first_by_rule_name.fill(nullptr);
    for (const Attribute& a : line.all)
        if (a.rule_name >= 0 && !line.first_by_rule_name[static_cast<std::size_t>(a.rule_name)])
            line.first_by_rule_name[static_cast<std::size_t>(a.rule_name)] = &a;
    return true;
}

// What becomes of one attribute.
struct AttributeEdit {
    bool removed = false;
    std::string_view before_name = {};   // inserted between the blank and the name
    std::string_view value_prefix = {};  // put in front of the value
    std::size_t value_cut = 0;           // characters dropped from the value's front
    std::string_view new_value = {};     // replaces the value when not empty
    std::string_view behind = {};        // inserted behind the closing quote

    bool changes_nothing() const {
        return !removed && before_name.empty() && value_prefix.empty() && value_cut == 0 && new_value.empty() &&
               behind.empty();
    }
};

// The steps of each rule set as decisions per attribute; the numbers are those of the
// step tables above.
AttributeEdit edit_services_old_to_new(const LineAttributes& line, const Attribute& a) {
    AttributeEdit edit;
    if (&a == line.first("diseqc") && !line.has("position")) edit.behind = " position=\"0\"";  // 3
    if (a.name == "symbol_rate" && !line.has("inversion")) edit.before_name = "inversion=\"0\" ";  // 4
    if (a.name == "service_type" && a.value.starts_with("00")) edit.value_cut = 2;                 // 5
    if (a.name == "channel_nr" && a.value == "0") edit.removed = true;                              // 6
    if (a.name == "fec_inner" && a.value == "5") edit.new_value = "7";                             // 7
    if (a.name == "fec_inner" && a.value == "4") edit.new_value = "5";                             // 8
    return edit;
}

AttributeEdit edit_services_new_to_old(const LineAttributes& line, const Attribute& a) {
    AttributeEdit edit;
    if (a.name == "position" && a.value == "0") edit.removed = true;   // 3
    if (a.name == "inversion" && a.value == "0") edit.removed = true;  // 4
    if (a.name == "service_type") edit.value_prefix = "00";            // 5
    if (a.name == "fec_inner" && a.value == "5") edit.new_value = "4";  // 6
    if (a.name == "fec_inner" && a.value == "7") edit.new_value = "5";  // 7
    if (&a == line.first("service_type") && !line.has("channel_nr")) edit.behind = " channel_nr=\"0\"";  // 8
    return edit;
}

AttributeEdit edit_bouquets_old_to_new(const LineAttributes& line, const Attribute& a) {
    AttributeEdit edit;
    if (a.name == "onid" && !line.has("tsid")) edit.before_name = "tsid=\"????\" ";  // 3
    if (&a == line.first("onid") && !line.has("sat_position")) edit.behind = " sat_position=\"0\"";  // 4
    return edit;
}

AttributeEdit edit_bouquets_new_to_old(const LineAttributes& line, const Attribute& a) {
    AttributeEdit edit;
    if (a.name == "tsid" && a.value == line.first("tsid")->value) edit.removed = true;  // 3
    if (a.name == "sat_position" && a.value == "0") edit.removed = true;                // 4
    return edit;
}

AttributeEdit edit_of(RuleSet rules, const LineAttributes& line, const Attribute& a) {
    switch (rules) {
    case RuleSet::services_old_to_new: return edit_services_old_to_new(line, a);
    case RuleSet::services_new_to_old: return edit_services_new_to_old(line, a);
    case RuleSet::bouquets_old_to_new: return edit_bouquets_old_to_new(line, a);
    case RuleSet::bouquets_new_to_old: return edit_bouquets_new_to_old(line, a);
    }
    return {};
}

// Appends text, one line without its line end, to output with its attributes edited.
void append_edited(RuleSet rules, std::string_view text, const LineAttributes& line, std::string& output) {
    std::size_t copied = 0;
    for (const Attribute& a : line.all) {
        if (a.rule_name < 0) continue;
        const AttributeEdit edit = edit_of(rules, line, a);
        if (edit.changes_nothing()) continue;
        if (edit.removed) {
            output.append(text.substr(copied, a.blank - copied));
            copied = a.value_end + 1;
            continue;
        }
        output.append(text.substr(copied, a.blank + 1 - copied));
        output.append(edit.before_name);
        output.append(text.substr(a.blank + 1, a.equals + 2 - (a.blank + 1)));  // name, '=' and opening quote
        output.append(edit.value_prefix);
        output.append(edit.new_value.empty() ? a.value.substr(edit.value_cut) : edit.new_value);
        output += '"';
        output.append(edit.behind);
        copied = a.value_end + 1;
    }
    output.append(text.substr(copied));
}

}  // namespace

bool rewrite_line_in_one_pass(RuleSet rules, std::string_view line, std::string& output) {
    // The two "\r\n" steps: at most two carriage returns in front of the line feed go.
    std::string_view text = line;
    const bool feed = text.ends_with('\n');
    if (feed) {
        text.remove_suffix(1);
        for (int i = 0; i < 2 && text.ends_with('\r'); ++i) text.remove_suffix(1);
    }
    thread_local LineAttributes attributes;
    attributes.rule_names = names_of(rules);
    if (!read_attributes(text, attributes)) return false;
    append_edited(rules, text, attributes, output);
    if (feed) output += "\r\n";
    return true;
}

namespace {

// One line (its line feed, if any, included) onto the end of output.
void convert_line(RuleSet rules, std::string_view piece, std::string& output, std::string& scratch) {
    if (rewrite_line_in_one_pass(rules, piece, output)) return;
    scratch.assign(piece);
    rewrite_line(rules, scratch);
    // The files are written as the receivers keep them: every line feed as CR LF.
    if (scratch.ends_with('\n')) {
        scratch.pop_back();
        scratch += "\r\n";
    }
    output += scratch;
}

}  // namespace

int convert_line_stream(Ui& ui, RuleSet rules, ByteSource& input, ByteSink& output) {
    return guard_conversion(ui, [&] {
        // Lines go in and out a block at a time, so a file of any size needs no more memory
        // than its longest line and two blocks.
        constexpr std::size_t block_size = 1 << 20;
        constexpr std::size_t output_block = 128 << 10;
        // Read, not yet converted: the start of an unfinished line, then the next block. Not
        // a string, which would zero the room for every block before it is read into.
        std::unique_ptr<char[]> pending;
        std::size_t pending_room = 0;
        std::size_t kept = 0;
        std::string converted;
        std::string scratch;
        converted.reserve(output_block + output_block / 2);
        std::int32_t lines = 0;
        // Small files are the common case: the blocks start small and grow.
        std::size_t want = 64 << 10;
        for (bool at_end = false; !at_end; want = std::min(want * 2, block_size)) {
            if (kept + want > pending_room) {
                // Room for the next blocks as well; a line longer than a block makes room for
                // twice itself, so growing it costs no more copying than its own length.
                pending_room = std::max(kept * 2 + want, std::min(want * 2, block_size));
                auto grown = std::make_unique_for_overwrite<char[]>(pending_room);
                if (kept > 0) std::memcpy(grown.get(), pending.get(), kept);
                pending = std::move(grown);
            }
            const std::size_t got = input.read(pending.get() + kept, want);
            at_end = got < want;
            const std::string_view text(pending.get(), kept + got);
            std::size_t from = 0;
            while (from < text.size()) {
                // What was kept from the last block holds no line feed: a line longer than
                // a block is searched once, not again with every block it grows by.
                const std::size_t feed = text.find('\n', std::max(from, kept));
                if (feed == std::string_view::npos && !at_end) break;
                const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
                convert_line(rules, text.substr(from, end - from), converted, scratch);
                ++lines;
                from = end;
                if (converted.size() >= output_block) {
                    if (!output.write(converted)) return 0;
                    converted.clear();
                }
            }
            kept = text.size() - from;
            if (from > 0) std::memmove(pending.get(), pending.get() + from, kept);
        }
        if (!output.write(converted)) return 0;
        set_status(ui, format_text(messages::lines_converted, lines));
        return 1;
    });
}

int convert_lines(Ui& ui, RuleSet rules, std::string_view input, std::string& output) {
    output.clear();
    StringSource source(input);
    StringSink sink(output);
    return convert_line_stream(ui, rules, source, sink);
}

namespace {

int convert_file_lines(Ui& ui, const std::string& input_path, const std::string& output_path, RuleSet rules) {
    return convert_file_streamed(ui, input_path, output_path, [rules](Ui& held, ByteSource& input, ByteSink& output) {
        return convert_line_stream(held, rules, input, output);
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
