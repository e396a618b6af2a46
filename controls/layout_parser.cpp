#include "controls/layout_parser.h"

#include <QSet>

namespace vkc {

namespace {

constexpr int kIndentStep = 2;
constexpr int kMaxIncludeDepth = 8;

// What a keyword means to the parser: whether a name must follow it, and whether deeper lines may
// become its children.
struct KindInfo {
  LayoutKind kind;
  bool named;
  bool container;
};

// Serves both directions: keyword to kind while parsing, and kind to keyword in kindName. Each
// kind may therefore appear under one keyword only, or the reverse lookup would depend on hash
// order.
const QHash<QString, KindInfo>& kindTable() {
  static const QHash<QString, KindInfo> table{
      {"window", {LayoutKind::Window, true, true}},
      {"tabs", {LayoutKind::Tabs, true, true}},
      {"page", {LayoutKind::Page, true, true}},
      {"group", {LayoutKind::Group, true, true}},
      {"hbox", {LayoutKind::HBox, false, true}},
      {"vbox", {LayoutKind::VBox, false, true}},
      {"row", {LayoutKind::Row, true, false}},
      {"label", {LayoutKind::Label, true, false}},
      {"textbox", {LayoutKind::TextBox, true, false}},
      {"combobox", {LayoutKind::ComboBox, true, false}},
      {"checkbox", {LayoutKind::CheckBox, true, false}},
      {"button", {LayoutKind::Button, true, false}},
      {"progress", {LayoutKind::ProgressBar, true, false}},
      {"listbox", {LayoutKind::ListBox, true, false}},
      {"link", {LayoutKind::Link, true, false}},
      {"panel", {LayoutKind::Panel, true, false}},
      {"chart", {LayoutKind::Chart, true, false}},
      {"image", {LayoutKind::Image, true, false}},
      {"timer", {LayoutKind::Timer, true, false}},
      {"note", {LayoutKind::Note, false, false}},
      {"caption", {LayoutKind::Caption, false, false}},
      {"stretch", {LayoutKind::Stretch, false, false}},
      {"columns", {LayoutKind::Columns, false, false}},
  };
  return table;
}

const QSet<QString> kFlags{"disabled", "hidden", "checked", "readonly", "multiline", "password", "wide", "beside", "elide", "wrap"};
const QSet<QString> kKeys{"interval", "value", "min",     "max",   "selected", "color", "size",
                          "width",    "height", "caption", "style", "lines",    "span",  "swatch",
                          "columns",  "fits"};

struct Token {
  QString text;
  bool quoted = false;  // the token began with a quote: a text, not a word
};

// Splits a line into words and quoted texts; a word may carry a quoted value (key="a b").
std::optional<QString> tokenize(const QString& line, std::vector<Token>& tokens) {
  // The return value is the error message, so nullopt means success. Only spaces separate tokens.
  int i = 0;
  const int n = line.size();
  while (i < n) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    Token token;
    // Only a quote at the very start marks the token as a text. For example, caption="Chart Area"
    // becomes the unquoted word caption=Chart Area, which is later split at its equals sign.
    token.quoted = line[i] == '"';
    while (i < n && line[i] != ' ') {
      if (line[i] != '"') {
        token.text += line[i++];
        continue;
      }
      ++i;  // opening quote
      bool closed = false;
      while (i < n) {
        const QChar c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          token.text += c;
          continue;
        }
        // Without this check, a backslash as the last character would make the next read go past
        // the end.
        if (i >= n) return QStringLiteral("backslash at the end of the line");
        const QChar escaped = line[i++];
        if (escaped == 't') token.text += '\t';
        else if (escaped == 'n') token.text += '\n';
        else if (escaped == '"' || escaped == '\\') token.text += escaped;
        else return QStringLiteral("unknown escape \\%1").arg(escaped);
      }
      if (!closed) return QStringLiteral("text without its closing quote");
    }
    // An empty pair of quotes also arrives here and counts as a text, so an element can be given
    // an explicitly empty one.
    tokens.push_back(token);
  }
  return std::nullopt;
}

// Holds what the recursive calls share: the file reader and the first error. Positions in the tree
// are passed as arguments instead, because each file has its own base indentation.
class Parser {
 public:
  explicit Parser(const LayoutFileReader& readFile) : readFile_(readFile) {}

  // Adds the elements of one file; `stack` holds the open ancestors with their indentation,
  // `roots` receives the top-level elements.
  bool parseFile(const QString& fileName, const QString& text, int baseIndent, int depth,
                 std::vector<std::pair<int, LayoutNode*>>& stack, std::vector<LayoutNode>& roots) {
    const QStringList lines = text.split('\n');
    for (int index = 0; index < lines.size(); ++index) {
      QString line = lines[index];
      // Accepts files with Windows line endings; the carriage return would otherwise end up in the
      // last token.
      if (line.endsWith('\r')) line.chop(1);
      const int lineNumber = index + 1;
      // Records the message with its position and returns false, so a check can report and leave
      // in one statement.
      auto fail = [&](const QString& message) {
        error_ = QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNumber).arg(message);
        return false;
      };

      const QString trimmed = line.trimmed();
      if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
      int spaces = 0;
      while (spaces < line.size() && line[spaces] == ' ') ++spaces;
      // The index is in range because blank lines were skipped above, so a non-space character
      // follows the indentation.
      if (line[spaces] == '\t') return fail(QStringLiteral("indent with spaces, not tabs"));
      if (spaces % kIndentStep != 0) return fail(QStringLiteral("indentation must be a multiple of two spaces"));
      // Levels are counted from the including line. With a base of 2, a line indented by two
      // spaces in the included file is at level 3.
      const int indent = baseIndent + spaces / kIndentStep;

      std::vector<Token> tokens;
      if (auto message = tokenize(line.mid(spaces), tokens)) return fail(*message);
      if (tokens.front().quoted) return fail(QStringLiteral("a line must start with a kind"));

      while (!stack.empty() && stack.back().first >= indent) stack.pop_back();
      // Entries at this level or deeper have just been closed, so the top is the nearest ancestor.
      // With levels 0, 1 and 2 open, a line at level 1 leaves only level 0.
      LayoutNode* parent = stack.empty() ? nullptr : stack.back().second;
      if (parent == nullptr && indent != baseIndent) return fail(QStringLiteral("indented without a parent"));
      if (parent != nullptr && indent > stack.back().first + 1)
        return fail(QStringLiteral("indented deeper than one level below its parent"));

      const QString keyword = tokens.front().text;
      if (keyword == QLatin1String("include")) {
        if (tokens.size() != 2 || tokens[1].quoted) return fail(QStringLiteral("include takes one file name"));
        // The first file has depth 0, so files down to depth 8 are read. The limit also ends the
        // recursion when a file includes itself.
        if (depth >= kMaxIncludeDepth) return fail(QStringLiteral("includes nested too deeply"));
        const std::optional<QString> included = readFile_(tokens[1].text);
        if (!included) return fail(QStringLiteral("cannot read included file %1").arg(tokens[1].text));
        // The included file works on a copy, so its elements join the same parent but are not open
        // ancestors for the lines after the include.
        std::vector<std::pair<int, LayoutNode*>> innerStack(stack);
        // The inner call has already stored its error with the included file's name and line;
        // calling fail here would overwrite that position.
        if (!parseFile(tokens[1].text, *included, indent, depth + 1, innerStack, roots)) return false;
        continue;
      }

      const auto info = kindTable().find(keyword);
      if (info == kindTable().end()) return fail(QStringLiteral("unknown kind \"%1\"").arg(keyword));

      LayoutNode node;
      node.kind = info->kind;
      node.file = fileName;
      node.line = lineNumber;
      size_t next = 1;
      if (info->named) {
        // An equals sign means an attribute came where the name belongs, so a forgotten name is
        // reported instead of being taken from the attribute.
        if (next >= tokens.size() || tokens[next].quoted || tokens[next].text.contains('='))
          return fail(QStringLiteral("%1 needs a name").arg(keyword));
        node.name = tokens[next++].text;
      }
      // The element's own text is accepted only here, before flags and attributes. A later quoted
      // token is an error unless it follows items.
      if (next < tokens.size() && tokens[next].quoted) node.text = tokens[next++].text;
      for (; next < tokens.size(); ++next) {
        const Token& token = tokens[next];
        if (token.quoted) return fail(QStringLiteral("unexpected text \"%1\"").arg(token.text));
        if (token.text == QLatin1String("items")) {
          // Set even when no texts follow, which keeps an explicitly empty list distinct from no
          // list at all.
          node.hasItems = true;
          while (next + 1 < tokens.size() && tokens[next + 1].quoted) node.items << tokens[++next].text;
          continue;
        }
        // The first equals sign divides key from value, so the value may contain more of them. A
        // repeated key keeps its last value.
        const qsizetype equals = token.text.indexOf('=');
        if (equals < 0) {
          if (!kFlags.contains(token.text)) return fail(QStringLiteral("unknown flag \"%1\"").arg(token.text));
          node.flags << token.text;
          continue;
        }
        const QString key = token.text.left(equals);
        if (!kKeys.contains(key)) return fail(QStringLiteral("unknown attribute \"%1\"").arg(key));
        node.attributes.insert(key, token.text.mid(equals + 1));
      }

      if (parent) {
        // The lookup cannot fail, because the parent's kind itself came from this table.
        const KindInfo& parentInfo = *kindTable().find(kindName(parent->kind));
        if (!parentInfo.container) return fail(QStringLiteral("%1 cannot hold other elements").arg(kindName(parent->kind)));
        // Both sides must agree: a tab control accepts nothing but pages, and a page is accepted
        // by no other parent.
        if ((parent->kind == LayoutKind::Tabs) != (node.kind == LayoutKind::Page))
          return fail(QStringLiteral("pages belong directly into a tab control, and only pages"));
        parent->children.push_back(std::move(node));
        stack.emplace_back(indent, &parent->children.back());
      } else {
        roots.push_back(std::move(node));
        stack.emplace_back(indent, &roots.back());
      }
    }
    return true;
  }

  const QString& error() const { return error_; }

  static QString kindName(LayoutKind kind) {
    for (auto it = kindTable().begin(); it != kindTable().end(); ++it)
      if (it->kind == kind) return it.key();
    return {};
  }

 private:
  // Held by reference, so the reader must outlive the parser; parseLayout keeps both within one
  // call.
  const LayoutFileReader& readFile_;
  QString error_;
};

}  // namespace

LayoutParseResult parseLayout(const QString& fileName, const QString& text, const LayoutFileReader& readFile) {
  LayoutParseResult result;
  // The stack holds only the ancestors of the element being added, so appending to a
  // children list never invalidates a pointer on it.
  std::vector<LayoutNode> roots;
  Parser parser(readFile);
  std::vector<std::pair<int, LayoutNode*>> stack;
  // On failure the nodes collected so far are discarded, so a result with an error has an empty
  // node list.
  if (!parser.parseFile(fileName, text, 0, 0, stack, roots)) {
    result.error = parser.error();
    return result;
  }
  result.nodes = std::move(roots);
  return result;
}

}  // namespace vkc
