/*
 * Builds object descriptions as text and writes data files. A TextObject collects members in call
 * order, and Text renders them between braces; nested objects are rendered when added and indented
 * further when their parent is rendered. Set, SetArray and SetStruct all format a string and pass
 * it to Raw, so they can be chained.
 */
#include "fixture/TextObjectWriter.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fixture {

// The text is not escaped, so a quote inside it would end the string early.
std::string Quote(std::string_view text) {
  std::string s = "\"";
  s += text;
  s += '"';
  return s;
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 1.0 prints as
// 1, and 1234567 as 1.23457e+06.
std::string VecText(float x, float y) {
  std::ostringstream s;
  s << "( " << x << " ; " << y << " )";
  return s.str();
}

std::string VecText(float x, float y, float z) {
  std::ostringstream s;
  s << "( " << x << " ; " << y << " ; " << z << " )";
  return s.str();
}

TextObject TextObject::OfClass(std::string className, std::string name) {
  TextObject o;
  o.header_ = std::move(className);
  o.name_ = std::move(name);
  return o;
}

TextObject TextObject::FromPrefab(std::string prefab, std::string name) {
  TextObject o;
  o.header_ = "prefab( " + Quote(prefab) + " )";
  o.name_ = std::move(name);
  return o;
}

TextObject& TextObject::Set(std::string_view variable, std::string_view value) {
  return Raw(std::string(variable) + " = " + std::string(value) + ";");
}

TextObject& TextObject::SetArray(std::string_view variable, std::initializer_list<std::string_view> values,
                                 int count) {
  std::string s(variable);
  s += '[';
  // A negative count means the number of values. Any other count is written as given, even if it
  // differs from the list's length.
  s += std::to_string(count < 0 ? static_cast<int>(values.size()) : count);
  s += "] = {\n";
  bool first = true;
  for (std::string_view v : values) {
    if (!first) s += ",\n";
    s += "\t";
    s += v;
    first = false;
  }
  s += "\n}";
  return Raw(s);
}

TextObject& TextObject::SetStruct(std::string_view variable, std::string_view fieldAssignments) {
  return Raw(std::string(variable) + " = {\n" + std::string(fieldAssignments) + "\n}");
}

TextObject& TextObject::Raw(std::string_view text) {
  // members_ and childMember_ run in parallel, so each push to one needs a push to the other.
  members_.emplace_back(text);
  childMember_.push_back(0);
  return *this;
}

TextObject& TextObject::Add(const TextObject& child) {
  // The child is stored as text, so changes made to it afterwards do not appear here.
  members_.push_back(child.Text(1));
  childMember_.push_back(1);
  return *this;
}

std::string TextObject::Text(int indent) const {
  const std::string pad(static_cast<std::size_t>(indent), '\t');
  std::string s = pad + header_ + " " + Quote(name_) + "\n" + pad + "{\n";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (childMember_[i]) {
      // Child text carries its own indentation relative to this body.
      std::string line;
      // The child was rendered at indent 1, so each of its lines needs only this object's pad in
      // front. Plain members get the indent on their first line alone.
      for (char c : members_[i]) {
        line += c;
        if (c == '\n') {
          s += pad + line;
          line.clear();
        }
      }
      if (!line.empty()) s += pad + line + "\n";
    } else {
      s += pad + "\t" + members_[i] + "\n";
    }
  }
  s += pad + "}\n";
  return s;
}

std::string ObjectFile(std::initializer_list<TextObject> objects) {
  std::string s;
  for (const TextObject& o : objects) s += o.Text() + "\n";
  return s;
}

std::string PrefabFile(std::initializer_list<PrefabDefinition> definitions) {
  std::string s;
  for (const PrefabDefinition& d : definitions) {
    for (const std::string& f : d.flags) s += "# " + f + "\n";
    s += d.object.Text() + "\n";
  }
  return s;
}

void WriteDataFile(const std::filesystem::path& root, std::string_view relative, std::string_view bytes) {
  std::string rel(relative);
  for (char& c : rel)
    if (c == '\\') c = '/';
  // Backslashes have become slashes by now, so a path such as Data\a.txt creates a folder on every
  // platform.
  const std::filesystem::path full = root / rel;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full.string());
}

}  // namespace fixture
