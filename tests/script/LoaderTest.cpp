/*
 * Checks that a program image becomes the expected run-time tables, and that a wrong image is
 * refused with nothing kept. The tests start from two sources: a byte array written by hand,
 * loaded whole, with one byte changed or cut short, and a builder whose described classes and code
 * are turned into bytes and then loaded. Results are read back from shared state: the loaded
 * program, lastError and the log text. Since a load is refused while a program is held, the loops
 * over bad images reset the program before each case and compare just the log text added since.
 */
#include <cstring>

#include "ScriptTestSupport.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/fs/File.h"
#include "kengine/text/Tokenizer.h"

namespace script_test {
namespace {

// A small program written out by hand from the file format, field by field, so
// that the writer and the loader cannot share a misreading of it.
const std::uint8_t kHandProgram[] = {
    // header: "KS", version 0x80, 11 names, 2 strings, 1 struct, 1 enum, 2 classes,
    // 2 instructions, 54 externals, an unread word
    'K', 'S', 0x80, 0x00, 11, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 54, 0, 0, 0,
    0xEE, 0xEE, 0xEE, 0xEE,
    // names: "", "Pair", "x", "Mood", "Calm", "Angry", "Program", "Actor", "health", "Tick", "Idle"
    0,                                   //
    5, 'P', 'a', 'i', 'r', 0,            //
    2, 'x', 0,                           //
    5, 'M', 'o', 'o', 'd', 0,            //
    5, 'C', 'a', 'l', 'm', 0,            //
    6, 'A', 'n', 'g', 'r', 'y', 0,       //
    8, 'P', 'r', 'o', 'g', 'r', 'a', 'm', 0,  //
    6, 'A', 'c', 't', 'o', 'r', 0,       //
    7, 'h', 'e', 'a', 'l', 't', 'h', 0,  //
    5, 'T', 'i', 'c', 'k', 0,            //
    5, 'I', 'd', 'l', 'e', 0,            //
    // strings: "hi", "Hit points"
    3, 'h', 'i', 0,                                      //
    11, 'H', 'i', 't', ' ', 'p', 'o', 'i', 'n', 't', 's', 0,  //
    // struct Pair: name 1, 1 field: x (name 2), float, index 0, count 1, no resize, offset 0
    1, 0, 0, 0, 1, 0, 0, 0,                              //
    2, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
    // enum Mood: name 3, 2 values: Calm (4), Angry (5)
    3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0,
    // class 0 Program: name 6, no base, 8 bytes, no records, no slots, no state, no constructor or exit
    6, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // class 1 Actor: name 7, no base, 12 bytes, 1 variable, 1 function, 1 state, 1 function slot,
    // 2 state slots, initial state 1, constructor -1, exit -1
    7, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,  //
    1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    // variable health: name 8, saved, text 1, int, index 0, count 1, no resize, offset 4
    8, 0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0,
    // function Tick: name 9, slot 0, spare 0x12345678, entry 1, frame 8
    9, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 8, 0, 0, 0,
    // state Idle: name 10, slot 1, 1 override, entry 0, frame 4
    10, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0,
    // its override of Tick: slot 0, entry 1, frame 12
    9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0,
    // instruction 0: nop; instruction 1: return popping 0 bytes
    0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0x69, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Describes the hand-written image through the builder, so that the two can be compared byte by
// byte. Names are numbered in the order the records first mention them: the struct gives "Pair" 1
// and "x" 2, the enum starts at 3, the classes at 6. "Tick" is used by a function and by an
// override but has the single entry 9.
ProgramBuilder HandProgramDescribed() {
  ProgramBuilder b;
  b.externals = 54;
  // No record refers to this string. It takes index 0 and so pushes "Hit points" to index 1, the
  // number the hand-written variable record holds.
  b.String("hi");
  std::uint32_t text = b.String("Hit points");
  // The values after the type are table index, element count, resize slot and offset. A resize
  // slot of -1 means none and is stored as four 0xFF bytes.
  b.AddStruct({"Pair", {FieldDesc{"x", TFloat, 0, 1, -1, 0}}});
  b.AddEnum({"Mood", {"Calm", "Angry"}});
  b.Program().dataSize = 8;
  ClassDesc actor;
  actor.name = "Actor";
  actor.dataSize = 12;
  // An int at offset 4 ends at byte 8, within the 12 bytes of the class. The last two values are
  // the saved flag and the string index of the text.
  actor.vars.push_back(VarDesc{"health", TInt, 0, 1, -1, 4, true, text});
  // Here the order is slot, entry, frame size, spare word, while the file stores the spare word
  // between slot and entry.
  actor.funcs.push_back(FuncDesc{"Tick", 0, 1, 8, 0x12345678});
  // The override shares slot 0 and entry 1 with the function above. Its frame of 12 instead of 8
  // is what tells the two records apart after loading.
  actor.states.push_back(StateDesc{"Idle", 1, 0, 4, {FuncDesc{"Tick", 0, 1, 12, 0}}});
  actor.functionSlots = 1;
  // Slots count from 0, so a state in slot 1 needs a table of 2.
  actor.stateSlots = 2;
  actor.initialState = 1;
  actor.constructor = -1;
  actor.exitFunction = -1;
  b.AddClass(actor);
  b.code.Emit(Op::Nop);
  b.code.Emit(Op::Return, Imm(0));
  return b;
}

class LoaderTest : public ScriptTest {};

TEST_F(LoaderTest, HandDecodedProgramLoadsFieldByField) {
  std::vector<std::uint8_t> bytes(std::begin(kHandProgram), std::end(kHandProgram));
  bytes[32] = 0;  // the unread word may hold anything
  ASSERT_TRUE(LoadProgramFromMemory(kHandProgram));
  EXPECT_EQ(lastError, 0);
  ASSERT_EQ(program.names.size(), 11u);
  // The empty name is stored as a lone length byte of 0. The other lengths include the terminating
  // zero, so "x" is stored as 2, 'x', 0.
  EXPECT_TRUE(program.names[0].IsEmpty());
  EXPECT_EQ(program.names[10].View(), "Idle");
  ASSERT_EQ(program.strings.size(), 2u);
  EXPECT_EQ(program.strings[1].View(), "Hit points");

  ASSERT_EQ(program.structs.size(), 1u);
  // The struct record holds no size. It follows from the fields: one float at offset 0 gives 0 + 4
  // = 4.
  EXPECT_EQ(program.structs[0].size, 4u);
  ASSERT_EQ(program.structs[0].fields.size(), 1u);
  EXPECT_EQ(program.structs[0].fields[0]->type, VarFloat);
  ASSERT_EQ(program.enums.size(), 1u);
  // Enum values are kept as name indexes, not as text: 4 is "Calm" and 5 is "Angry".
  EXPECT_EQ(program.enums[0].values, (std::vector<std::uint32_t>{4, 5}));

  KClass* actor = KClass::Find("Actor");
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->index, 1u);
  // The record's base is 0. That is the index of the program class, so the number is free to mean
  // "no base".
  EXPECT_EQ(actor->base, nullptr);
  EXPECT_EQ(actor->dataSize, 12u);
  EXPECT_EQ(actor->functionSlots, 1u);
  EXPECT_EQ(actor->stateSlots, 2u);
  EXPECT_EQ(actor->initialState, 1u);
  EXPECT_EQ(actor->constructor, -1);
  ASSERT_EQ(actor->variables.size(), 1u);
  const KVariable& health = *actor->variables[0];
  EXPECT_EQ(health.type, VarInt);
  EXPECT_EQ(health.offset, 4u);
  EXPECT_TRUE(health.saved);
  EXPECT_EQ(health.text.View(), "Hit points");
  EXPECT_EQ(health.resizeSlot, -1);
  ASSERT_EQ(actor->functions.size(), 1u);
  // The bytes 78 56 34 12 are read low byte first, and the word is kept although the test gives it
  // no meaning.
  EXPECT_EQ(actor->functions[0].spare, 0x12345678u);
  EXPECT_EQ(actor->functions[0].entry, 1u);
  EXPECT_EQ(actor->functions[0].frameSize, 8u);
  ASSERT_EQ(actor->states.size(), 1u);
  EXPECT_EQ(actor->states[0].frameSize, 4u);
  ASSERT_EQ(actor->states[0].overrides.size(), 1u);
  EXPECT_EQ(actor->states[0].overrides[0].frameSize, 12u);

  EXPECT_EQ(program.instructionCount, 2u);
  // An instruction takes 19 bytes, so the last 2 * 19 = 38 bytes of the image are the code. They
  // must be in memory exactly as they were in the file.
  EXPECT_EQ(std::memcmp(program.code, kHandProgram + sizeof kHandProgram - 38, 38), 0);
  // The table has one entry more than the declared externals, which makes index 54 itself usable.
  EXPECT_EQ(program.natives.size(), 55u);
  ASSERT_TRUE(program.programThread);
}

// Ties the writer to the bytes the loader was checked against. A change of format has to be made
// in the hand-written bytes, in their description and in the expected fields together, or this
// test and the one above stop agreeing.
TEST_F(LoaderTest, WriterProducesTheHandDecodedBytes) {
  ProgramBuilder b = HandProgramDescribed();
  std::vector<std::uint8_t> built = b.Build();
  std::vector<std::uint8_t> hand(std::begin(kHandProgram), std::end(kHandProgram));
  std::fill(hand.begin() + 32, hand.begin() + 36, 0);  // the writer leaves the unread word 0
  EXPECT_EQ(built, hand) << Disassemble(b.code.Code());
}

TEST_F(LoaderTest, SecondLoadIsRefused) {
  // The same valid image is used twice, so the program already held is the one reason left for the
  // second refusal.
  ASSERT_TRUE(LoadProgramFromMemory(kHandProgram));
  EXPECT_FALSE(LoadProgramFromMemory(kHandProgram));
  EXPECT_EQ(lastError, 1);
  EXPECT_NE(LogText().find("Error: Program already loaded.\n"), std::string::npos);
}

// Every way a header or record can be wrong fails the load with a log line,
// lastError 1 and nothing kept.
TEST_F(LoaderTest, BadProgramsFailCleanly) {
  struct Case {
    const char* name;
    std::size_t at;  // byte to change, or the new size when truncating
    std::uint8_t value;
    bool truncate;
    const char* message;
  };
  // Finds the start of the record of class 1 by counting back from the end: 38 bytes of code, 20
  // for the override, 20 for the state, 20 for the function, 26 for the variable and 44 for the
  // fixed part of the class record itself. A change to any of these records in the hand-written
  // bytes has to be carried over here.
  const std::size_t classRecord1 = sizeof kHandProgram - 38 - 20 - 20 - 20 - 26 - 44;
  // Each case spoils one byte of a valid image. Byte 6 is the third byte of the name count, so
  // 0x10 there makes it 11 + 0x100000 = 1048587. In the variable record the offset is at byte 22;
  // a value of 10 makes the int end at 14, past the 12 bytes of data. In the function record the
  // slot is at byte 4 and the entry at byte 12; 1 and 2 are the first values out of range for a
  // table of one slot and a code of two instructions.
  const Case cases[] = {
      {"bad magic", 1, 'X', false, "Error: Illegal program identifier.\n"},
      {"version 0x81", 2, 0x81, false, "Error: Illegal program version.\n"},
      {"too few externals", 28, 10, false, "Error: Program declares fewer externals"},
      {"name count past the end", 6, 0x10, false, "Error: Program truncated.\n"},
      {"class count past the end", 20, 200, false, "Error: Program truncated.\n"},
      {"no classes", 20, 0, false, "Error: Program has no program class.\n"},
      {"base index out of range", classRecord1 + 4, 9, false, "Error: Program base class index out of range.\n"},
      {"name index out of range", classRecord1, 99, false, "Error: Program name index out of range.\n"},
      {"variable past the data", classRecord1 + 44 + 22, 10, false, "Error: Program variable lies outside its data.\n"},
      {"function slot past the table", classRecord1 + 44 + 26 + 4, 1, false,
       "Error: Program function slot out of range.\n"},
      {"entry past the code", classRecord1 + 44 + 26 + 12, 2, false, "Error: Program function entry out of range.\n"},
      {"header only", 36, 0, true, "Error: Program truncated.\n"},
      {"missing last instruction byte", sizeof kHandProgram - 1, 0, true, "Error: Program truncated.\n"},
      {"short header", 20, 0, true, "Error: Program truncated.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a case that loaded by mistake would make the following ones fail with "already
    // loaded" instead of their own message.
    program.Reset();
    std::vector<std::uint8_t> bytes(std::begin(kHandProgram), std::end(kHandProgram));
    if (c.truncate)
      bytes.resize(c.at);
    else
      bytes[c.at] = c.value;
    std::size_t before = LogText().size();
    // Cleared so that the 1 left by the previous case cannot pass for this one's result.
    lastError = 0;
    EXPECT_FALSE(LoadProgramFromMemory(bytes));
    EXPECT_EQ(lastError, 1);
    // A search from the end that may match at position 0 alone is a "starts with" test. It lets a
    // table entry give just the beginning of a message, as the one about externals does.
    EXPECT_EQ(LogText().substr(before).rfind(c.message, 0), 0u) << LogText().substr(before);
    EXPECT_FALSE(program.loaded);
    EXPECT_TRUE(program.classes.empty());
  }
}

// Puts one bad instruction at a time into an otherwise valid program and expects the load to
// refuse it, before any of the code is run.
TEST_F(LoaderTest, CodeIsVerifiedAtLoad) {
  struct Case {
    const char* name;
    Instruction instruction;
    const char* message;
  };
  // Operands left out keep their default value, so a case spells out just the ones that matter to
  // it.
  auto make = [](Op op, Operand x, Operand y = {}, Operand z = {}) {
    Instruction i;
    i.op = static_cast<std::uint8_t>(op);
    i.x = x;
    i.y = y;
    i.z = z;
    return i;
  };
  // Jump offsets count from the jump itself, which is instruction 0 of 2, so -1 and 5 both land
  // outside. With 54 externals, native 55 is the first index past the table. Both data areas have
  // 8 bytes: a two-float move at global offset 4 would end at 12, and so would a word at instance
  // offset 8. A jump whose target is a variable cannot be checked ahead of time and gets the same
  // message as a target out of range.
  const Case cases[] = {
      {"jump before the code", make(Op::Jump, Imm(-1)), "Error: Program jump target out of range.\n"},
      {"jump past the code", make(Op::Jump, Imm(5)), "Error: Program jump target out of range.\n"},
      {"conditional jump by a variable", make(Op::JumpIfTrue, Self(4), Self(4)),
       "Error: Program jump target out of range.\n"},
      {"native past the table", make(Op::CallNative, Imm(55)), "Error: Program native index out of range.\n"},
      {"string constant past the table", make(Op::StringAssign, Self(4), Imm(3)),
       "Error: Program string index out of range.\n"},
      {"base 5", make(Op::Move, Raw(MakeMode(KindAddress, OperandBase(5)), 0), Imm(1)),
       "Error: Program instruction has an illegal operand mode.\n"},
      {"immediate destination", make(Op::IAdd, Imm(0), Imm(1), Imm(2)),
       "Error: Program instruction writes into an immediate operand.\n"},
      {"global past the data", make(Op::V2Move, Global(4), Global(0)),
       "Error: Program instruction addresses outside the global data.\n"},
      {"instance past the data", make(Op::Move, Self(8), Imm(1)),
       "Error: Program instruction addresses outside the instance data.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.Reset();
    ProgramBuilder b;
    b.externals = 54;
    b.Program().dataSize = 8;
    ClassDesc actor;
    actor.name = "Actor";
    actor.dataSize = 8;
    // The function starts at entry 0, which is the instruction under test.
    actor.AddFunc("f", 0, 0);
    b.AddClass(actor);
    b.code.EmitRaw(c.instruction);
    b.code.Return(0);
    std::size_t before = LogText().size();
    std::vector<std::uint8_t> bytes = b.Build();
    EXPECT_FALSE(LoadProgramFromMemory(bytes));
    // The whole of the new log text is compared, so a second line after the expected one also
    // fails the case.
    EXPECT_EQ(LogText().substr(before), c.message);
  }
}

// Struct records come before enum records in the file, so a struct field of
// an enum type names a table that must be sized before any record is read.
TEST_F(LoaderTest, EnumTypedFieldsArraysAndVariablesLoadAndTheirValuesReadAndWrite) {
  ProgramBuilder b;
  // The index of a value in this list is the number stored for it: Calm 0, Angry 1, Sleepy 2.
  std::uint32_t mood = b.AddEnum({"Mood", {"Calm", "Angry", "Sleepy"}});
  // One enum takes 4 bytes and the array of three takes 12 from offset 4 on, so the struct has 16
  // bytes. The same 16 is passed as the size when the variable is added below.
  std::uint32_t slot = b.AddStruct({"Slot", {FieldDesc{"Feel", TEnum, mood, 1, -1, 0},
                                            FieldDesc{"Past", TEnum, mood, 3, -1, 4}}});
  ClassDesc c;
  c.name = "T";
  std::uint32_t at = c.AddVar({"Slot", TStruct, slot, 1, -1, 0, true}, 16);
  std::uint32_t list = c.AddVar({"Moods", TEnum, mood, 2, -1, 0, true});
  // Script code copies Slot.Past[2] into Moods[1].
  c.AddFunc("Run", 0, b.code.Here());
  // Past starts at 4 in the struct, so its element 2 is at 4 + 2 * 4 = 12, and element 1 of Moods
  // is 4 bytes into that list.
  b.code.Emit(Op::Move, Self(static_cast<std::int32_t>(list + 4)), Self(static_cast<std::int32_t>(at + 12)));
  b.code.Return(0);
  b.AddClass(c);
  ASSERT_TRUE(Load(b)) << LogText();
  const KVariable* field = program.structs[slot].fields[1].get();
  EXPECT_EQ(field->type, VarEnum);
  // The field holds a pointer into the enum table, so the table must not be resized after a field
  // has been bound to it.
  EXPECT_EQ(field->enumType, &program.enums[mood]);
  EXPECT_EQ(program.structs[slot].size, 16u);

  KClass* cls = KClass::Find("T");
  auto t = KThread::Create(cls, nullptr);
  ASSERT_TRUE(t);
  // Feeds a piece of text to the variable reader as if it came from a file. The name is passed
  // separately, so the text starts right after it, and the seek back to 0 is needed because
  // writing leaves the position at the end.
  auto read = [&](const char* name, std::string_view text) {
    KMemoryFile file;
    file.OpenWrite(0);
    file.Write(text.data(), static_cast<std::int64_t>(text.size()));
    file.Seek(0);
    KTokenizer tokenizer;
    tokenizer.Load(file);
    return cls->ReadVariable(name, t->instance, tokenizer);
  };
  ASSERT_TRUE(read("Slot", "= { Feel = Angry; Past[3] = { Sleepy, Calm, Angry } }"));
  ASSERT_TRUE(read("Moods", "[2] = { Sleepy, Calm };"));
  const std::int32_t expected[] = {1, 2, 0, 1};  // Feel, Past[0..2]
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IntAt(t->instance + at + 4 * i), expected[i]) << i;
  EXPECT_EQ(IntAt(t->instance + list), 2);
  // Slot 0 is "Run". Moods was read as Sleepy, Calm, that is 2, 0; the copy of Past[2] turns the
  // second one into Angry, 1.
  ASSERT_TRUE(t->CallFunction(0));
  EXPECT_EQ(IntAt(t->instance + list + 4), 1);

  KMemoryFile out;
  out.OpenWrite(0);
  ASSERT_TRUE(KThread::WriteVariables(t.Get(), out, {}));
  std::string text(static_cast<std::size_t>(out.Size()), '\0');
  out.Seek(0);
  out.Read(text.data(), out.Size());
  // Values are written by name, not by number, and the closing brace of a list follows its last
  // entry without a line break.
  EXPECT_NE(text.find("Slot = {\r\nFeel = Angry;\r\nPast[3] = {\r\nSleepy,\r\nCalm,\r\nAngry}\r\n}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Moods[2] = {\r\nSleepy,\r\nAngry}"), std::string::npos) << text;
}

TEST_F(LoaderTest, ClassLookups) {
  ProgramBuilder b;
  ClassDesc base;
  base.name = "Base";
  base.AddVar({"speed", TFloat});
  // An element count of 0 together with resize slot 3 marks an array sized at run time. It follows
  // the 4-byte speed at offset 4, hence the offset of 8 expected below.
  base.AddVar({"items", TInt, 0, 0, 3});
  base.AddFunc("Jump", 2, 0);
  base.AddFunc("Land", 0, 0);
  std::uint32_t baseIndex = b.AddClass(base);
  ClassDesc derived;
  derived.name = "Derived";
  derived.base = baseIndex;
  // The derived class starts with the base's size, so that its own variables are placed after the
  // inherited ones.
  derived.dataSize = b.Class(baseIndex).dataSize;
  // The inherited "Jump" has slot 2, so the table must have at least 3 slots although the class
  // itself adds just slot 0.
  derived.functionSlots = 3;
  derived.AddVar({"speed", TInt});  // hides the base's
  derived.AddFunc("Land", 0, 0);
  b.AddClass(derived);
  ClassDesc twin;
  twin.name = "Base";  // a second class of the same name is never found
  b.AddClass(twin);
  ClassDesc unnamed;
  unnamed.name = "";
  b.AddClass(unnamed);
  // The functions above all have entry 0, which must be an instruction that exists.
  b.code.Return(0);
  ASSERT_TRUE(Load(b));

  KClass* d = KClass::Find("Derived");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(KClass::Find("Base")->index, baseIndex);
  // The program class is 0, then come Base 1, Derived 2, the twin 3 and the unnamed class 4. An
  // empty name is looked up like any other.
  EXPECT_EQ(KClass::Find("")->index, 4u);
  EXPECT_EQ(KClass::Find("Nobody"), nullptr);

  EXPECT_EQ(d->FindVariable(KString("speed"))->type, VarInt);
  EXPECT_EQ(d->GetVarOffset("items"), 8);
  EXPECT_EQ(d->GetVarSetSize("items"), 3);
  EXPECT_EQ(d->FindFunctionSlot("Jump"), 2);
  EXPECT_EQ(d->FindFunction("Land"), &d->functions[0]);

  // A failed lookup still returns a number, 4 for an offset and 0 for a resize slot, so a caller
  // cannot tell a miss from a hit by the value; the log line shows it.
  EXPECT_EQ(d->GetVarOffset("missing"), 4);
  EXPECT_EQ(d->GetVarSetSize("missing"), 0);
  EXPECT_EQ(d->FindFunctionSlot("Fly"), -1);
  std::string log = LogText();
  EXPECT_NE(log.find("KClass::GetVarOffset(): class 'Derived' have no variable named 'missing'.\n"), std::string::npos);
  EXPECT_NE(log.find("KClass::GetVarSetSize(): class 'Derived' have no variable named 'missing'.\n"), std::string::npos);
  // The root of the chain is named.
  EXPECT_NE(log.find("KClass::FindFunction(): class 'Base' have no function named 'Fly'.\n"), std::string::npos);
}

TEST_F(LoaderTest, ProgramConstructorThatThrowsFailsTheLoad) {
  ProgramBuilder b;
  b.Program().AddFunc("Init", 1, 0);
  // The constructor is given as a function slot, not as an entry. Slot 1 is used because the
  // program class of the hand-written image has 0 there and means no constructor.
  b.Program().constructor = 1;
  // The index passes the check at load, but no function stands behind it, so the failure comes
  // when the constructor is run as part of the load.
  b.code.CallNative(57);
  b.code.Return(0);
  EXPECT_FALSE(Load(b, 57));
  EXPECT_EQ(lastError, 1);
  EXPECT_NE(LogText().find("KThread::RunVM: Unresolved external function 57.\n"), std::string::npos);
}

// The program's constructor runs on the program thread, which is its own
// global data and owns the global functions it calls.
TEST_F(LoaderTest, ProgramConstructorSetsGlobalsThroughGlobalFunctions) {
  ProgramBuilder b;
  b.Program().dataSize = 8;
  std::uint32_t init = b.code.Here();
  // The argument is the slot of "Set", not its place in the code, so "Set" may be emitted later.
  b.code.CallGlobal(2);
  b.code.Return(0);
  std::uint32_t set = b.code.Here();
  b.code.Emit(Op::Move, Global(4), Imm(1234));
  b.code.Return(0);
  b.Program().AddFunc("Init", 1, init);
  b.Program().AddFunc("Set", 2, set);
  b.Program().constructor = 1;
  ASSERT_TRUE(Load(b));
  EXPECT_EQ(IntAt(program.programThread->instance + 4), 1234);
}

TEST_F(LoaderTest, RegisteringPastTheTableIsRefused) {
  ProgramBuilder b;
  b.externals = 60;
  b.code.Return(0);
  ASSERT_TRUE(Load(b));
  // With 60 externals the table has 61 entries, 0 to 60. Registering at 61 is refused and does not
  // make the table grow.
  EXPECT_TRUE(RegisterNative(60, [](KThread*, KObject*) -> std::uint32_t { return 0; }));
  EXPECT_FALSE(RegisterNative(61, [](KThread*, KObject*) -> std::uint32_t { return 0; }));
  EXPECT_EQ(program.natives.size(), 61u);
}

}  // namespace
}  // namespace script_test

namespace script_test {
namespace {

// LoadProgram reads "Scripts.prg" from the current folder, by that name
// whatever the case of the file on disk.
TEST_F(LoaderTest, LoadProgramReadsTheProgramFile) {
  // Must exist before the first load: that one has to find a folder without a program file in it.
  fixtures::ScratchFolder folder;
  EXPECT_FALSE(LoadProgram());
  EXPECT_EQ(lastError, 1);
  EXPECT_NE(LogText().find("Error: Could not load program 'Scripts.prg'.\n"), std::string::npos);
  {
    // The inner block closes the stream, so that all bytes are on disk before the load reads them.
    std::ofstream out(folder.Path() / "scripts.PRG", std::ios::binary);
    out.write(reinterpret_cast<const char*>(kHandProgram), sizeof kHandProgram);
  }
  ASSERT_TRUE(LoadProgram());
  // The earlier failure left 1 here and the test does not clear it, so a successful load must do
  // so itself.
  EXPECT_EQ(lastError, 0);
  EXPECT_NE(KClass::Find("Actor"), nullptr);
}

// A damaged program file: the reader's line says what is wrong, the next one
// names the file it came from.
TEST_F(LoaderTest, ADamagedProgramFileIsNamed) {
  struct Case {
    const char* name;
    std::size_t size;   // the file is cut to this many bytes
    std::size_t at;     // and this byte, when inside, is spoiled
    const char* reason;
  };
  const Case cases[] = {
      {"cut inside the header", 20, SIZE_MAX, "Error: Program truncated.\n"},
      {"cut before the last byte", sizeof kHandProgram - 1, SIZE_MAX, "Error: Program truncated.\n"},
      {"another identifier", sizeof kHandProgram, 0, "Error: Illegal program identifier.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.Reset();
    fixtures::ScratchFolder folder;
    std::vector<std::uint8_t> bytes(std::begin(kHandProgram), std::begin(kHandProgram) + c.size);
    // SIZE_MAX is never inside the file, so the cases that use it are just cut short and have no
    // byte spoiled.
    if (c.at < bytes.size()) bytes[c.at] = 'X';
    {
      std::ofstream out(folder.Path() / "Scripts.prg", std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::size_t before = LogText().size();
    EXPECT_FALSE(LoadProgram());
    EXPECT_EQ(lastError, 1);
    // Both lines are compared in full and in order, and the size in the second is that of the file
    // as written, for example 20 bytes for the first case.
    EXPECT_EQ(LogText().substr(before), std::string(c.reason) + "Error: The program file 'Scripts.prg' (" +
                                            std::to_string(c.size) + " bytes) was refused.\n");
  }
}

}  // namespace
}  // namespace script_test
