// The text form of script variables: how text object files assign them and how
// objects write them back.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "crt/string.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/fs/File.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"
#include "kengine/text/Tokenizer.h"

namespace KEngine::Script {
namespace {

// Converts script variables between raw instance memory and a token syntax such as "name[2] =
// {1,2}". KVariable::Read starts after the name: it takes the optional subscript, the "=" and the
// braces, and hands each element to the type's ReadSingleValue. KVariable::Write mirrors it
// through WriteSingleValue, and KThread::WriteVariables drives it through the class chain. Struct
// values recurse into KVariable::Read and KVariable::Write for their fields, so both directions
// must agree on who consumes or emits each brace, separator and ";". Values are untyped addresses;
// a dynamic array's slot holds the script address of its elements.
void Put(KFile& file, std::string_view text) { file.WriteText(text.data(), static_cast<std::int64_t>(text.size())); }

template <class... Args>
void PutF(KFile& file, const char* format, Args... args) {
  char buffer[128];  // a float with "%f" needs at most 48
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  // snprintf returns the length the whole text would have had, which can exceed the buffer: a
  // result of 200 is cut to the 127 characters in front of the terminator. A negative result
  // writes nothing.
  if (n > 0) Put(file, std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)));
}

const KString& NameOf(std::uint32_t index) {
  // Static, because the function returns a reference: an index past the name table yields this
  // shared empty string.
  static const KString empty;
  return index < program.names.size() ? program.names[index] : empty;
}

// A value token: the scalar readers fail at the end of the text and leave the
// value as it was.
bool ValueToken(KTokenizer& tokenizer, std::string_view& token) {
  // Any other kind passes, punctuation included, so callers that need a certain token compare its
  // text themselves.
  return tokenizer.NextToken(token) != TokenEnd;
}

// A number with an optional "-" token in front.
bool SignedToken(KTokenizer& tokenizer, std::string_view& token, bool& negative) {
  negative = false;
  if (!ValueToken(tokenizer, token)) return false;
  // The sign is matched as a token of its own: "-5" is taken as "-" and then "5", and the caller
  // gets "5" with negative set.
  if (token == "-") {
    negative = true;
    return ValueToken(tokenizer, token);
  }
  return true;
}

// Skips one value written in any variable's syntax: a token with an optional
// "-" in front, or a block in braces or parentheses.
bool SkipValue(KTokenizer& tokenizer) {
  std::string_view token;
  if (!ValueToken(tokenizer, token)) return false;
  if (token == "-") return ValueToken(tokenizer, token);
  if (token != "{" && token != "(") return true;
  // Braces and parentheses share one counter. For "{ a = ( 1 ) ; }" the depth runs 1, 2, 1, 0, and
  // the loop ends on the last brace.
  for (int depth = 1; depth > 0;) {
    if (!ValueToken(tokenizer, token)) return false;
    if (token == "{" || token == "(") ++depth;
    else if (token == "}" || token == ")") --depth;
  }
  return true;
}

std::byte* ElementAt(void* value, const KVariable& v, std::uint32_t i) {
  // The slot is followed anew on each call, so a resize that replaces the address in it is picked
  // up. There is no range check: callers keep i below ElementCount. With 16-byte elements, index 3
  // lies 48 bytes in.
  if (v.IsDynamicArray()) return static_cast<std::byte*>(ToHost(LoadWord<ScriptWord>(value))) + std::size_t{i} * v.elementSize;
  return static_cast<std::byte*>(value) + std::size_t{i} * v.elementSize;
}
const std::byte* ElementAt(const void* value, const KVariable& v, std::uint32_t i) {
  // The cast only shares the arithmetic above; nothing is written, and the result is const again.
  return ElementAt(const_cast<void*>(value), v, i);
}

std::uint32_t ElementCount(const void* value, const KVariable& v) {
  if (!v.IsDynamicArray()) return v.count;
  // A slot that holds no script array counts as empty, which keeps Read and Write from following
  // it through ElementAt.
  return IsScriptArray(value) ? ScriptArrayCount(value) : 0;
}

// Dynamic arrays are resized by the program's own resize function, which the
// variable names by its slot in the program thread's table. A count from the
// text that the program refuses (too large) fails the read; it never throws.
bool ResizeDynamic(void* value, const KVariable& v, std::uint32_t n) {
  if (KThread* thread = program.programThread.Alive(); thread && v.resizeSlot >= 0) {
    try {
      // The function gets the address of the variable's slot, not of its elements. The cast to int
      // keeps the value because Read limits n to the int32 maximum.
      KThread::PushArgs(thread, "%p%i", value, static_cast<int>(n));
      thread->CallFunction(v.resizeSlot);
    } catch (const Exception& e) {
      LogError(1, "KVariable::Read(): %s.\n", e.GetMessage().c_str());
      return false;
    }
    // True means only that no exception came out, not that the array now has n elements; Read
    // measures it again before storing.
    return true;
  }
  // Taken when no program thread is alive or the variable names no resize function (a negative
  // slot).
  if (ResizeScriptArray(value, static_cast<std::int32_t>(n), static_cast<std::int32_t>(v.elementSize))) return true;
  LogError(1, "KVariable::Read(): Specified array size too big.\n ");
  return false;
}

}  // namespace

// bool ---------------------------------------------------------------------

bool KBoolVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  if (!ValueToken(tokenizer, token)) return false;
  // _stricmp needs a terminated string, which a view does not promise. A word that is neither
  // "true" nor "false" is consumed, keeps the old value and still counts as success.
  const std::string word(token);
  if (crt::_stricmp(word.c_str(), "false") == 0) StoreWord<std::int32_t>(value, 0);
  else if (crt::_stricmp(word.c_str(), "true") == 0) StoreWord<std::int32_t>(value, 1);
  return true;
}

void KBoolVar::WriteSingleValue(const void* value, KFile& file) const {
  Put(file, LoadWord<std::int32_t>(value) ? "true" : "false");
}

// int ----------------------------------------------------------------------

bool KIntVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  bool negative = false;
  if (!SignedToken(tokenizer, token, negative)) return false;
  std::int64_t v = TokenToInt64(token);
  // Negating and clamping in 64 bits lets "-2147483648" through exactly, while the same digits
  // without a sign become 2147483647.
  if (negative) v = -v;
  v = std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  StoreWord<std::int32_t>(value, static_cast<std::int32_t>(v));
  return true;
}

void KIntVar::WriteSingleValue(const void* value, KFile& file) const {
  PutF(file, "%i", LoadWord<std::int32_t>(value));
}

// float --------------------------------------------------------------------

bool KFloatVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  bool negative = false;
  if (!SignedToken(tokenizer, token, negative)) return false;
  const float f = TokenToFloat(token);
  StoreWord<float>(value, negative ? -f : f);
  return true;
}

void KFloatVar::WriteSingleValue(const void* value, KFile& file) const {
  PutF(file, "%f", static_cast<double>(LoadWord<float>(value)));
}

// string -------------------------------------------------------------------

bool KStringVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  if (!ValueToken(tokenizer, token)) return false;
  // Holders are made by the class's compiled constructor; without one the
  // text has nowhere to go and is dropped.
  if (auto* holder = ToHostAs<KString>(LoadWord<ScriptWord>(value))) *holder = KString(token);
  return true;
}

void KStringVar::WriteSingleValue(const void* value, KFile& file) const {
  const auto* holder = ToHostAs<KString>(LoadWord<ScriptWord>(value));
  Put(file, "\"");
  // A null holder is written as an empty pair of quotes, the same text as an empty string.
  if (holder) Put(file, holder->View());
  Put(file, "\"");
}

// enum ---------------------------------------------------------------------

bool KEnumVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  if (!ValueToken(tokenizer, token)) return false;
  const auto& names = enumType->values;
  // An enum value is its position in the list. A name that is not found ends the search at the
  // list's size, so with three names it stores 3, which WriteSingleValue prints as a number.
  std::uint32_t position = 0;
  while (position < names.size() && NameOf(names[position]).View() != token) ++position;
  StoreWord<std::int32_t>(value, static_cast<std::int32_t>(position));
  return true;
}

void KEnumVar::WriteSingleValue(const void* value, KFile& file) const {
  const std::int32_t v = LoadWord<std::int32_t>(value);
  // The sign is tested first, since a negative value cast to unsigned would become a huge index.
  if (v >= 0 && static_cast<std::uint32_t>(v) < enumType->values.size())
    PutF(file, "%s", NameOf(enumType->values[static_cast<std::uint32_t>(v)]).c_str());
  else
    PutF(file, "%i", v);
}

// struct -------------------------------------------------------------------

bool KStructVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  tokenizer.NextToken(token);
  if (token != "{") {
    LogError(1, "KStructVar::ReadSingleValue(): '{' expected.\n ");
    return false;
  }
  // Fields may come in any order; one that is absent keeps its value, and one given twice ends
  // with the later value. Read consumes a field up to its end, so the next token here is another
  // name or the closing brace.
  for (;;) {
    tokenizer.NextToken(token);
    if (token == "}") return true;
    const std::uint32_t hash = KString::HashOf(token);
    const KVariable* field = nullptr;
    for (const auto& f : structType->fields) {
      const KString& name = NameOf(f->name);
      // The hash rejects most names cheaply; the text comparison settles names that share one.
      if (name.Hash() == hash && name.View() == token) {
        field = f.get();
        break;
      }
    }
    if (!field) {
      LogError(1, "KStructVar::ReadSingleValue(): Field name expected.\n");
      return false;
    }
    // A field that fails ends the struct: the caller skips what is left.
    if (!KVariable::Read(*field, static_cast<std::byte*>(value) + field->offset, tokenizer)) return false;
  }
}

void KStructVar::WriteSingleValue(const void* value, KFile& file) const {
  Put(file, "{\n");
  // The saved flag is not consulted for fields. KVariable::Write may leave out references and
  // empty arrays, which the reader accepts as absent fields.
  for (const auto& f : structType->fields) KVariable::Write(file, static_cast<const std::byte*>(value) + f->offset, *f);
  Put(file, "}\n");
}

// object reference: never in text --------------------------------------------

bool KObjectVar::ReadSingleValue(void*, KTokenizer&) const { return true; }
void KObjectVar::WriteSingleValue(const void*, KFile&) const {}

// vector -------------------------------------------------------------------

bool KVecVar::ReadSingleValue(void* value, KTokenizer& tokenizer) const {
  std::string_view token;
  tokenizer.NextToken(token);
  if (token != "(") {
    LogError(1, "KVecVar::ReadSingleValue(): '(' expected.\n ");
    return false;
  }
  // Components are gathered here and copied only after the closing token, so a vector that breaks
  // off leaves the old value whole. The buffer limits components to four.
  float v[4] = {};
  for (std::uint32_t i = 0; i < components; ++i) {
    // Only the presence of a separator matters, not its text: "( 1 ; 2 )" and "( 1 , 2 )" read
    // alike.
    if (i > 0 && !ValueToken(tokenizer, token)) return false;  // the separator
    bool negative = false;
    if (!SignedToken(tokenizer, token, negative)) return false;
    const float f = TokenToFloat(token);
    v[i] = negative ? -f : f;
  }
  if (!ValueToken(tokenizer, token)) return false;  // the closing parenthesis
  std::memcpy(value, v, components * sizeof(float));
  return true;
}

void KVecVar::WriteSingleValue(const void* value, KFile& file) const {
  float v[4] = {};
  std::memcpy(v, value, components * sizeof(float));
  switch (components) {
    case 2: PutF(file, "( %f ; %f )", double{v[0]}, double{v[1]}); break;
    case 3: PutF(file, "( %f ; %f ; %f )", double{v[0]}, double{v[1]}, double{v[2]}); break;
    default: PutF(file, "( %f ; %f ; %f ; %f )", double{v[0]}, double{v[1]}, double{v[2]}, double{v[3]}); break;
  }
}

// Whole variables ---------------------------------------------------------------

bool KVariable::Read(const KVariable& v, void* value, KTokenizer& tokenizer) {
  std::string_view token;
  tokenizer.NextToken(token);
  // Without a subscript n stays 0: an array variable then accepts only an empty list, and a
  // dynamic one is not resized.
  std::uint32_t n = 0;
  if (token == "[") {
    if (tokenizer.NextToken(token) != TokenNumber) {
      LogError(1, "KVariable::Read(): Array subscript expected.\n");
      return false;
    }
    const std::int64_t wanted = TokenToInt64(token);
    // Limited before the narrowing cast, which would otherwise wrap: 5000000000 becomes 2147483647
    // instead of 705032704.
    n = static_cast<std::uint32_t>(std::min<std::int64_t>(wanted, std::numeric_limits<std::int32_t>::max()));
    // The resize happens before the "=" and the list are parsed, so a syntax error further on
    // leaves the array at its new size.
    if (v.IsDynamicArray() && !ResizeDynamic(value, v, n)) return false;
    if (v.count == 1) {
      LogError(1, "KVariable::Read(): Unexpected array subscript found.\n ");
      return false;
    }
    // A fixed array may be given fewer elements than it has: [2] on an array of five sets the
    // first two and leaves three as they were.
    if (v.count > 1 && n > v.count) {
      LogError(1, "KVariable::Read(): Specified array size too big.\n ");
      return false;
    }
    tokenizer.NextToken(token);
    if (token != "]") {
      LogError(1, "KVariable::Read(): ']' expected.\n ");
      return false;
    }
    tokenizer.NextToken(token);
  }
  if (token != "=") {
    LogError(1, "KVariable::Read(): '=' expected.\n ");
    return false;
  }
  if (v.count == 1) {
    if (!v.ReadSingleValue(value, tokenizer)) {
      lastError = 1;
      return false;
    }
    // A struct ends with its own brace and Write puts no ";" after it; taking a token here would
    // swallow the next field's name.
    if (v.type != VarStruct) tokenizer.NextToken(token);  // the ';', not looked at
    lastError = 0;
    return true;
  }
  tokenizer.NextToken(token);
  if (token != "{") {
    LogError(1, "KVariable::Read(): '{' expected.\n ");
    return false;
  }
  // Elements land only inside the array as it stands: a resize that left it
  // short (or none at all) gets the first values and the rest are skipped.
  const std::uint32_t room = std::min(n, ElementCount(value, v));
  // With n = 5 and an array left at 3 elements, 0 to 2 are stored and 3 and 4 are skipped, so the
  // tokenizer still arrives at the closing brace.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i > 0) {
      // The separator is not looked at, except where the list stops early.
      const int kind = tokenizer.NextToken(token);
      if (kind == TokenEnd) {
        lastError = 1;
        return false;
      }
      // A brace in the separator's place ends the list early and successfully; the elements not
      // reached are not touched.
      if (token == "}") {
        lastError = 0;
        return true;
      }
    }
    const bool ok = i < room ? v.ReadSingleValue(ElementAt(value, v, i), tokenizer) : SkipValue(tokenizer);
    if (!ok) {
      lastError = 1;
      return false;
    }
  }
  // After n elements the brace must follow directly: with n = 2, "{ 1, 2, }" fails on the last
  // comma.
  tokenizer.NextToken(token);
  if (token != "}") {
    LogError(1, "KClass::Read(): '}' expected.\n ");
    return false;
  }
  lastError = 0;
  return true;
}

void KVariable::Write(KFile& file, const void* value, const KVariable& v) {
  if (v.type == VarObject) return;  // references have no text form
  const std::uint32_t n = ElementCount(value, v);
  if (n == 0) return;  // an empty dynamic array writes nothing, not even its name
  Put(file, NameOf(v.name).View());
  // The subscript carries the current element count, from which Read sizes a dynamic array before
  // it stores any element.
  if (v.count != 1) PutF(file, "[%i]", static_cast<int>(n));
  Put(file, " = ");
  if (v.count == 1) {
    v.WriteSingleValue(value, file);
    if (v.type != VarStruct) Put(file, ";\n");
    return;
  }
  Put(file, "{\n");
  for (std::uint32_t i = 0; i < n; ++i) {
    // Written in front of each element but the first, because Read refuses a separator after the
    // last one.
    if (i > 0) Put(file, ",\n");
    v.WriteSingleValue(ElementAt(value, v, i), file);
  }
  Put(file, "}\n");
}

void KClass::WriteVariables(const void* data, KFile& file, const void* defaults) const {
  // Base variables come first. The same data pointer is passed up, so offsets count from the start
  // of the whole instance in each class.
  if (base) base->WriteVariables(data, file, defaults);
  for (const auto& v : variables) {
    if (!v->saved) continue;
    const auto* value = static_cast<const std::byte*>(data) + v->offset;
    // Only differences from the defaults are written, so the reader must start from the same
    // defaults. The same offset is applied to both blocks, which therefore need the same layout.
    if (defaults && KVariable::ValuesEqual(value, static_cast<const std::byte*>(defaults) + v->offset, *v)) continue;
    KVariable::Write(file, value, *v);
  }
}

bool KThread::WriteVariables(KThread* thread, KFile& file, KUnknownPtr<KThread> defaults) {
  if (!thread || !thread->cls || !thread->instance) {
    lastError = 1;
    return false;
  }
  // If the defaults thread is gone, the null pointer turns the comparison off and the saved
  // variables are written whatever their values.
  const KThread* d = defaults.Alive();
  thread->cls->WriteVariables(thread->instance, file, d ? d->instance : nullptr);
  lastError = 0;
  return true;
}

}  // namespace KEngine::Script
