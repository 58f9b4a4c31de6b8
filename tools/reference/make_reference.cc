// SPDX-License-Identifier: MIT
// make_reference: the door kit's reference, written from its public headers.
//
//   make_reference OUT_DIR SOURCE_DIR HEADER...
//
// Each header (a path under SOURCE_DIR such as door/output.h, which a door
// includes as <doorkit/door/output.h>) becomes a section of
// OUT_DIR/<folder>.md: the header's opening comment, then every
// declaration at namespace scope with the comment above it, the comment
// behind it on its line, or both. A comment directly above several
// declarations (no blank line between) documents them together. Records,
// constants and aliases are shown as they are declared. OUT_DIR/README.md
// indexes every function.
//
// Every public function must have a comment: one without fails the run with
// the list of them, so the reference cannot fall behind the headers. A
// function declared [[noreturn]] is marked as one that ends the program.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Declaration {
  std::string code;      // as written, without its trailing comment and body
  std::string trailing;  // the comment behind it on its line
  std::string name;      // a function's name; empty for anything else
  bool noreturn = false;
  int line = 0;
};

struct Entry {
  std::vector<std::string> comment;  // the comment lines above, "//" taken off
  std::vector<Declaration> declarations;
};

struct Header {
  std::string path;
  std::vector<std::string> intro;
  std::vector<Entry> entries;
};

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The text of a "//" comment line, one leading blank taken off.
std::string CommentText(const std::string& trimmed) {
  std::string text = trimmed.substr(2);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

// Calls f(i) for each character of code outside string and character
// literals, until f returns true; returns that index, or npos.
template <typename F>
std::size_t FindInCode(const std::string& code, F f) {
  char quote = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (f(i)) {
      return i;
    }
  }
  return std::string::npos;
}

// Where the code of a line ends and its trailing comment begins, or npos.
std::size_t TrailingCommentAt(const std::string& line) {
  return FindInCode(line, [&](std::size_t i) { return line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'; });
}

// Bracket depths of code.
void Count(const std::string& code, int& parens, int& braces) {
  FindInCode(code, [&](std::size_t i) {
    parens += code[i] == '(' ? 1 : code[i] == ')' ? -1 : 0;
    braces += code[i] == '{' ? 1 : code[i] == '}' ? -1 : 0;
    return false;
  });
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// A function's name, or empty when the declaration is not a function.
std::string FunctionName(const std::string& code) {
  for (const char* kind : {"struct ", "class ", "enum ", "union ", "using ", "namespace ", "typedef "})
    if (StartsWith(code, kind)) return "";
  const std::size_t paren = code.find('(');
  if (paren == std::string::npos) return "";
  const std::size_t assign = code.find('=');
  const std::size_t brace = code.find('{');
  if ((assign != std::string::npos && assign < paren) || (brace != std::string::npos && brace < paren)) return "";
  std::size_t end = paren;
  while (end > 0 && code[end - 1] == ' ') --end;
  std::size_t begin = end;
  while (begin > 0 && IsIdentifierChar(code[begin - 1])) --begin;
  return code.substr(begin, end - begin);
}

// A function's declaration without its inline body.
std::string WithoutBody(const std::string& code) {
  int parens = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '(') ++parens;
    if (code[i] == ')') --parens;
    if (code[i] == '{' && parens == 0) {
      std::string head = code.substr(0, i);
      while (!head.empty() && (head.back() == ' ' || head.back() == '\n')) head.pop_back();
      return head + ";";
    }
  }
  return code;
}

Header ReadHeader(const std::string& sourceDir, const std::string& path) {
  Header header;
  header.path = path;
  std::ifstream in(sourceDir + "/" + path);
  if (!in) {
    std::fprintf(stderr, "make_reference: cannot read %s/%s\n", sourceDir.c_str(), path.c_str());
    std::exit(2);
  }
  std::vector<std::string> comment;
  bool seenPragma = false, inEntry = false;
  int namespaces = 0, lineNo = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string trimmed = Trim(line);
    if (!seenPragma) {
      // The licence line is for tools that read licences, not for readers.
      if (StartsWith(trimmed, "//") && !StartsWith(trimmed, "// SPDX-License-Identifier:"))
        header.intro.push_back(CommentText(trimmed));
      if (trimmed == "#pragma once") seenPragma = true;
      continue;
    }
    if (trimmed.empty()) {
      comment.clear();
      inEntry = false;
      continue;
    }
    if (StartsWith(trimmed, "//")) {
      if (inEntry) {
        comment.clear();
        inEntry = false;
      }
      comment.push_back(CommentText(trimmed));
      continue;
    }
    if (StartsWith(trimmed, "#")) continue;
    if (StartsWith(trimmed, "namespace ") && trimmed.back() == '{') {
      ++namespaces;
      comment.clear();
      continue;
    }
    if (StartsWith(trimmed, "}") && namespaces > 0 && trimmed.find(';') == std::string::npos) {
      --namespaces;
      comment.clear();
      inEntry = false;
      continue;
    }

    // A declaration: its lines up to the ';' that ends it at depth 0, or
    // the end of a function's body.
    Declaration d;
    d.line = lineNo;
    std::string code;
    int parens = 0, braces = 0;
    for (std::string current = line;;) {
      const std::size_t at = TrailingCommentAt(current);
      std::string part = at == std::string::npos ? current : current.substr(0, at);
      if (at != std::string::npos && braces == 0) {
        if (!d.trailing.empty()) d.trailing += " ";
        d.trailing += CommentText(Trim(current.substr(at)));
      }
      while (!part.empty() && part.back() == ' ') part.pop_back();
      if (!code.empty()) code += "\n";
      code += braces > 0 ? current : part;  // a record's members keep their comments
      Count(part, parens, braces);
      const std::string t = Trim(part);
      const bool functionBody = !FunctionName(Trim(code)).empty() && code.find('{') != std::string::npos;
      if (parens == 0 && braces == 0 && ((!t.empty() && t.back() == ';') || (functionBody && !t.empty() && t.back() == '}')))
        break;
      if (!std::getline(in, current)) break;
      ++lineNo;
    }
    d.code = Trim(code);
    d.name = FunctionName(d.code);
    if (!d.name.empty()) d.code = WithoutBody(d.code);
    d.noreturn = d.code.find("[[noreturn]]") != std::string::npos;
    if (!inEntry) {
      header.entries.push_back(Entry{comment, {}});
      inEntry = true;
    }
    header.entries.back().declarations.push_back(d);
  }
  return header;
}

// Comment text for Markdown: the characters that would format escaped;
// lines indented by three blanks or more kept as they are.
std::string Prose(const std::vector<std::string>& lines) {
  std::string out;
  bool verbatim = false;
  for (const std::string& l : lines) {
    const bool indented = StartsWith(l, "  ");
    if (indented != verbatim) {
      out += indented ? "\n```\n" : "```\n\n";
      verbatim = indented;
    }
    if (verbatim) {
      out += l + "\n";
      continue;
    }
    std::string escaped;
    for (char c : l) {
      if (c == '\\' || c == '`' || c == '*' || c == '_' || c == '<' || c == '[' || c == ']') escaped += '\\';
      escaped += c;
    }
    out += escaped + "\n";
  }
  if (verbatim) out += "```\n";
  return out;
}

// GitHub's anchor of a heading.
std::string Anchor(const std::string& heading, std::map<std::string, int>& used) {
  std::string a;
  for (char c : heading) {
    if (IsIdentifierChar(c) || c == '-') a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == ' ') a += '-';
  }
  const int n = used[a]++;
  return n == 0 ? a : a + "-" + std::to_string(n);
}

std::string FirstSentence(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    if (l.empty()) break;
    text += (text.empty() ? "" : " ") + l;
  }
  const std::size_t stop = text.find(". ");
  return stop == std::string::npos ? text : text.substr(0, stop + 1);
}

// Text for a table cell.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|' || c == '*' || c == '_' || c == '<' || c == '`') out += '\\';
    out += c;
  }
  return out;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "make_reference: cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

struct IndexItem {
  std::string name, file, anchor, header;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_reference OUT_DIR SOURCE_DIR HEADER...\n");
    return 2;
  }
  const std::string outDir = argv[1], sourceDir = argv[2];
  std::error_code made;
  std::filesystem::create_directories(outDir, made);
  std::vector<std::string> folders;
  std::map<std::string, std::vector<Header>> byFolder;
  for (int i = 3; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string folder = path.substr(0, path.find('/'));
    if (byFolder.find(folder) == byFolder.end()) folders.push_back(folder);
    byFolder[folder].push_back(ReadHeader(sourceDir, path));
  }

  std::vector<std::string> undocumented;
  std::vector<IndexItem> index;
  for (const std::string& folder : folders) {
    std::ostringstream md;
    std::map<std::string, int> anchors;
    md << "# doorkit/" << folder << "/\n\n"
       << "The door kit's headers in `doorkit/" << folder << "/`, written from the headers themselves "
       << "(`make_reference`); every name is in the namespace `doorkit`. The [index](README.md) lists "
       << "every function.\n";
    for (const Header& h : byFolder[folder]) {
      md << "\n## doorkit/" << h.path << "\n\n```cpp\n#include <doorkit/" << h.path << ">\n```\n\n"
         << Prose(h.intro);
      Anchor("doorkit/" + h.path, anchors);
      for (const Entry& e : h.entries) {
        std::vector<std::string> names;
        for (const Declaration& d : e.declarations) {
          if (!d.name.empty() && std::find(names.begin(), names.end(), d.name) == names.end()) names.push_back(d.name);
          if (!d.name.empty() && e.comment.empty() && d.trailing.empty())
            undocumented.push_back(h.path + ":" + std::to_string(d.line) + ": " + d.name);
        }
        std::string heading;
        for (const std::string& n : names) heading += (heading.empty() ? "" : ", ") + n;
        if (heading.empty()) {
          std::string first = e.declarations.front().code;
          first = first.substr(0, first.find_first_of("{=;\n"));
          heading = Trim(first);
        }
        const std::string anchor = Anchor(heading, anchors);
        md << "\n### " << heading << "\n\n```cpp\n";
        for (const Declaration& d : e.declarations) md << d.code << "\n";
        md << "```\n\n";
        if (!e.comment.empty()) md << Prose(e.comment) << "\n";
        for (const Declaration& d : e.declarations) {
          if (d.trailing.empty()) continue;
          if (e.declarations.size() > 1 || !e.comment.empty()) md << "- `" << (d.name.empty() ? Trim(d.code.substr(0, d.code.find_first_of("=;"))) : d.name) << "`: ";
          md << Prose({d.trailing});
        }
        for (const Declaration& d : e.declarations)
          if (d.noreturn) md << "\n**Ends the program:** `" << d.name << "` never returns.\n";
        for (const std::string& n : names) index.push_back({n, folder + ".md", anchor, h.path});
      }
    }
    WriteFile(outDir + "/" + folder + ".md", md.str());
  }

  if (!undocumented.empty()) {
    std::fprintf(stderr, "make_reference: public functions without a comment:\n");
    for (const std::string& u : undocumented) std::fprintf(stderr, "  %s\n", u.c_str());
    return 1;
  }

  std::sort(index.begin(), index.end(), [](const IndexItem& a, const IndexItem& b) {
    return a.name != b.name ? a.name < b.name : a.header < b.header;
  });
  std::ostringstream readme;
  std::ifstream intro(sourceDir + "/tools/reference/intro.md");
  if (!intro) {
    std::fprintf(stderr, "make_reference: cannot read %s/tools/reference/intro.md\n", sourceDir.c_str());
    return 2;
  }
  readme << intro.rdbuf() << "\n## Headers\n\n| header | what it holds |\n|---|---|\n";
  for (const std::string& folder : folders)
    for (const Header& h : byFolder[folder]) {
      std::map<std::string, int> unused;
      readme << "| [doorkit/" << h.path << "](" << folder << ".md#" << Anchor("doorkit/" + h.path, unused) << ") | "
             << Escaped(FirstSentence(h.intro)) << " |\n";
    }
  readme << "\n## Functions\n\n";
  for (const IndexItem& item : index)
    readme << "- [`" << item.name << "`](" << item.file << "#" << item.anchor << ") — doorkit/" << item.header << "\n";
  WriteFile(outDir + "/README.md", readme.str());
  return 0;
}
