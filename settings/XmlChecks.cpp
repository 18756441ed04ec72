#include "settings/XmlChecks.h"

#include "settings/OutsideText.h"
#include "settings/XmlFault.h"

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Visits every node below `root` in document order with its depth (0 for root's children),
// without recursion: a hostile file may nest far deeper than the stack.
template <typename Visit> void forEachNode(pugi::xml_node root, Visit&& visit) {
    pugi::xml_node node = root.first_child();
    int depth = 0;
    while (node) {
        visit(node, depth);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
}

bool isDecimal(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDecimal(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first character reference in raw text ("&#65;", "&#x41;") that names no character, as the
// parser would read it; empty when there is none. Malformed references stay literal text.
std::string_view firstBadReference(std::string_view text) {
    constexpr char32_t lastCodePoint = 0x10FFFF;
    for (size_t start = text.find("&#"); start != std::string_view::npos;
         start = text.find("&#", start + 2)) {
        size_t i = start + 2;
        const bool hex = i < text.size() && text[i] == 'x';
        if (hex)
            ++i;
        const size_t firstDigit = i;
        char32_t value = 0;
        for (; i < text.size(); ++i) {
            const int digit = hex ? hexValue(text[i]) : (isDecimal(text[i]) ? text[i] - '0' : -1);
            if (digit < 0)
                break;
            // Saturates: the parser's own arithmetic wraps around, to 0 among others.
            value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit),
                                       lastCodePoint + 1);
        }
        if (i == firstDigit || i >= text.size() || text[i] != ';')
            continue;
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > lastCodePoint)
            return text.substr(start, i + 1 - start);
    }
    return {};
}

[[noreturn]] void raiseAt(const QByteArray& utf8, pugi::xml_node node, const QString& what) {
    // The parser knows where a name or a text begins; an element begins one "<" earlier.
    const qsizetype offset = node.offset_debug();
    throw faultAt(utf8, node.type() == pugi::node_element ? offset - 1 : offset, what);
}

} // namespace

void checkNoNulCharacter(const QByteArray& utf8) {
    if (const qsizetype at = utf8.indexOf('\0'); at >= 0)
        throw faultAt(utf8, at, u"不允许的空字符 U+0000"_s);
}

void checkCharacterReferences(const QByteArray& utf8, unsigned int parseOptions) {
    if (!utf8.contains("&#"))
        return;
    // Parsed again with references left as they are written, to see them.
    pugi::xml_document raw;
    if (!raw.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()),
                         parseOptions & ~pugi::parse_escapes, pugi::encoding_utf8)) {
        return;
    }
    const auto check = [&utf8](pugi::xml_node node, std::string_view text) {
        const std::string_view bad = firstBadReference(text);
        if (!bad.empty()) {
            raiseAt(utf8, node,
                    u"字符引用 %1 不代表任何字符"_s.arg(outsideText(
                        QString::fromUtf8(bad.data(), static_cast<qsizetype>(bad.size())))));
        }
    };
    forEachNode(raw, [&check](pugi::xml_node node, int) {
        for (const pugi::xml_attribute attribute : node.attributes())
            check(node, attribute.value());
        if (node.type() == pugi::node_pcdata)
            check(node, node.value());
    });
}

void checkNesting(const pugi::xml_document& document, const QByteArray& utf8) {
    forEachNode(document, [&utf8](pugi::xml_node node, int depth) {
        if (node.type() == pugi::node_element && depth >= maxNestingDepth)
            raiseAt(utf8, node, u"元素嵌套超过 %1 层"_s.arg(maxNestingDepth));
    });
}

QString parseStatusText(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_out_of_memory:
        return u"内存不足"_s;
    case pugi::status_unrecognized_tag:
        return u"无法识别的标记"_s;
    case pugi::status_bad_pi:
        return u"声明或处理指令有误"_s;
    case pugi::status_bad_comment:
        return u"注释有误"_s;
    case pugi::status_bad_cdata:
        return u"CDATA 段有误"_s;
    case pugi::status_bad_doctype:
        return u"文档类型声明有误"_s;
    case pugi::status_bad_pcdata:
        return u"文本内容有误"_s;
    case pugi::status_bad_start_element:
        return u"开始标记有误"_s;
    case pugi::status_bad_attribute:
        return u"属性有误"_s;
    case pugi::status_bad_end_element:
        return u"结束标记有误"_s;
    case pugi::status_end_element_mismatch:
        return u"结束标记与开始标记不匹配"_s;
    case pugi::status_no_document_element:
        return u"没有根元素"_s;
    default:
        return u"无法解析"_s;
    }
}
