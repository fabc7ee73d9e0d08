// The Group Policy templates against the program's own table of policy values:
// an administrator's template that offers a value the program does not read,
// misses one it reads, or allows another range, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/policy.h"

namespace fernshade {
namespace {

// One start or empty tag of an XML file: its name and attributes. Enough for
// the templates, which hold no comments inside tags and no CDATA.
struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    // True for an end tag such as </policy>; a self-closing tag like <decimal/> keeps false.
    bool closing = false;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened is reported here and read as empty, so the checks below then
    // fail on the missing values.
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks the text from one '<' to the next, skipping comments whole; each tag yields its name up to
// the first space or slash and its name="value" pairs. For example <policy name="A" class="Both">
// gives the name policy with the attributes name A and class Both.
std::vector<Tag> tagsOf(const std::string& xml) {
    std::vector<Tag> tags;
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string::npos) {
        if (xml.compare(at, 4, "<!--") == 0) {
            // Leaves at on the "-->", so the next search for '<' starts past the comment; an
            // unclosed comment ends the scan.
            at = xml.find("-->", at);
            if (at == std::string::npos) break;
            continue;
        }
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos) break;
        std::string inside = xml.substr(at + 1, end - at - 1);
        at = end + 1;
        // Empty tags and declarations starting with '?' yield nothing.
        if (inside.empty() || inside[0] == '?') continue;
        Tag tag;
        if (inside[0] == '/') {
            tag.closing = true;
            inside.erase(0, 1);
        }
        std::size_t i = 0;
        while (i < inside.size() && !isspace(static_cast<unsigned char>(inside[i])) && inside[i] != '/') ++i;
        tag.name = inside.substr(0, i);
        // Each pass skips spaces and slashes, takes the text up to '=' as the key with trailing
        // spaces trimmed, and the text between the next two double quotes as the value; no further
        // '=' or an unmatched quote ends the pass.
        while (i < inside.size()) {
            while (i < inside.size() && (isspace(static_cast<unsigned char>(inside[i])) || inside[i] == '/')) ++i;
            const std::size_t equals = inside.find('=', i);
            if (equals == std::string::npos) break;
            std::string key = inside.substr(i, equals - i);
            while (!key.empty() && isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
            const std::size_t open = inside.find('"', equals);
            const std::size_t close = open == std::string::npos ? open : inside.find('"', open + 1);
            if (close == std::string::npos) break;
            tag.attributes[key] = inside.substr(open + 1, close - open - 1);
            i = close + 1;
        }
        tags.push_back(tag);
    }
    return tags;
}

// A policy of the template as the program would see its value.
struct TemplateValue {
    std::string key;
    std::string policyClass;
    long long minValue = 0;
    long long maxValue = 0;
    std::set<std::string> texts;  // the $(string.…) and $(presentation.…) it refers to
    // How many elements define the value: one per decimal element outside enabledValue and
    // disabledValue, plus one for a policy's enabled and disabled values taken together.
    int valueElements = 0;
};

// Unwraps "$(kind.id)" to id: "$(string.LockHelp)" with kind string gives "LockHelp". Anything
// else gives an empty text, which then matches no id of the language file.
std::string reference(const std::string& attribute, const std::string& kind) {
    const std::string prefix = "$(" + kind + ".";
    if (attribute.rfind(prefix, 0) != 0 || attribute.back() != ')') return "";
    return attribute.substr(prefix.size(), attribute.size() - prefix.size() - 1);
}

// Goes through the tags in order, keeping the name of the open policy and whether an enabledValue
// or disabledValue is open, so each decimal element is credited to the right policy and role.
std::map<std::string, TemplateValue> templateValues(const std::vector<Tag>& tags) {
    std::map<std::string, TemplateValue> values;
    std::string policy;
    std::string inside;  // enabledValue / disabledValue
    std::vector<long long> booleans;
    for (const Tag& tag : tags) {
        if (tag.name == "policy" && !tag.closing) {
            policy = tag.attributes.at("name");
            TemplateValue& v = values[policy];
            v.key = tag.attributes.count("key") ? tag.attributes.at("key") : "";
            v.policyClass = tag.attributes.count("class") ? tag.attributes.at("class") : "";
            // The registry value name must equal the policy name, since the program's table is
            // matched by that name alone.
            if (tag.attributes.count("valueName")) EXPECT_EQ(tag.attributes.at("valueName"), policy);
            for (const char* a : {"displayName", "explainText"}) {
                if (tag.attributes.count(a)) v.texts.insert(reference(tag.attributes.at(a), "string"));
            }
            // Marked so the check below looks it up among presentation ids rather than string ids.
            if (tag.attributes.count("presentation"))
                v.texts.insert("presentation:" + reference(tag.attributes.at("presentation"), "presentation"));
            booleans.clear();
        } else if (tag.name == "policy" && tag.closing) {
            if (!booleans.empty()) {
                TemplateValue& v = values[policy];
                // The decimals of enabledValue and disabledValue become the range: enabled 1 and
                // disabled 0 give 0 to 1, counted as one value element.
                v.minValue = *std::min_element(booleans.begin(), booleans.end());
                v.maxValue = *std::max_element(booleans.begin(), booleans.end());
                ++v.valueElements;
            }
            policy.clear();
        } else if ((tag.name == "enabledValue" || tag.name == "disabledValue") && !policy.empty()) {
            // An opening tag sets the role and its end tag clears it, so a decimal after
            // </enabledValue> is read as a value of its own.
            inside = tag.closing ? "" : tag.name;
        } else if (tag.name == "decimal" && !tag.closing && !policy.empty()) {
            TemplateValue& v = values[policy];
            if (!inside.empty()) {
                booleans.push_back(std::stoll(tag.attributes.at("value")));
            } else {
                // A value of its own, entered as a number within its range.
                EXPECT_EQ(tag.attributes.at("valueName"), policy);
                // A missing attribute makes map::at throw, and a non-numeric one makes std::stoll
                // throw; either way the test fails.
                v.minValue = std::stoll(tag.attributes.at("minValue"));
                v.maxValue = std::stoll(tag.attributes.at("maxValue"));
                ++v.valueElements;
            }
        }
    }
    return values;
}

TEST(PolicyTemplate, OffersExactlyTheValuesTheProgramReadsWithTheirRanges) {
    const std::string folder = std::string(FERNSHADE_SOURCE_DIR) + "/policy/";
    const std::vector<Tag> admx = tagsOf(readFile(folder + "fernshade.admx"));
    const std::vector<Tag> adml = tagsOf(readFile(folder + "en-US/fernshade.adml"));
    const std::map<std::string, TemplateValue> offered = templateValues(admx);

    std::set<std::string> strings;
    std::set<std::string> presentations;
    for (const Tag& tag : adml) {
        if (tag.closing) continue;
        // Collects the ids the language file defines, so each reference of the policy file can be
        // checked against them.
        if (tag.name == "string") strings.insert(tag.attributes.at("id"));
        if (tag.name == "presentation") presentations.insert(tag.attributes.at("id"));
    }

    std::set<std::string> read;
    for (const PolicyValueSpec& spec : policyValues()) {
        read.insert(spec.name);
        const auto found = offered.find(spec.name);
        if (found == offered.end()) {
            ADD_FAILURE() << spec.name << ": read by the program, missing from the template";
            continue;
        }
        const TemplateValue& v = found->second;
        EXPECT_EQ(v.key, kPolicyKeyPath) << spec.name;
        EXPECT_EQ(v.policyClass, "Both") << spec.name << ": the computer's and the user's key are both read";
        // Exactly one value element: a policy with both a decimal and enabled/disabled values
        // counts 2 and fails.
        EXPECT_EQ(v.valueElements, 1) << spec.name;
        EXPECT_EQ(v.minValue, spec.minValue) << spec.name;
        EXPECT_EQ(v.maxValue, spec.maxValue) << spec.name;
        EXPECT_GE(v.texts.size(), 2u) << spec.name << ": a name and a help text";
        for (const std::string& text : v.texts) {
            if (text.rfind("presentation:", 0) == 0) {
                // 13 is the length of "presentation:".
                EXPECT_TRUE(presentations.count(text.substr(13))) << spec.name << ": " << text;
            } else {
                EXPECT_TRUE(strings.count(text)) << spec.name << ": no text " << text;
            }
        }
    }
    // The reverse check: a policy the template offers that the program's table lacks fails here.
    for (const auto& [name, value] : offered) {
        EXPECT_TRUE(read.count(name)) << name << ": in the template, not read by the program";
    }
}

}  // namespace
}  // namespace fernshade
