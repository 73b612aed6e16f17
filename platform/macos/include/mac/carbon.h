// Carbon as the driver calls it: keyboard layouts (KL), the Text Services
// Manager document, key translation with dead-key state ('uchr' through
// UCKeyTranslate, 'KCHR' through KeyTranslate), the event modifiers, standard
// alerts and display fade reservations.
//
// Fake layouts: US (ID 0, 'uchr'), French (ID 1, 'uchr' and 'KCHR', AZERTY with
// dead circumflex, diaeresis and grave) and German (ID 3, 'KCHR' only, with dead
// acute, grave and circumflex). The US layout has dead keys under Option (e:
// acute, `: grave, i: circumflex, u: diaeresis, n: tilde).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mac {

using OSStatus = std::int32_t;
using OSErr = std::int16_t;
using UniChar = char16_t;
using UniCharCount = unsigned long;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus tsmDocumentOpenErr = -2517;

struct OpaqueKeyboardLayout;
using KeyboardLayoutRef = OpaqueKeyboardLayout*;
struct UCKeyboardLayout;
struct OpaqueTSMDocument;
using TSMDocumentID = OpaqueTSMDocument*;

inline constexpr std::uint32_t kKLKCHRData = 0;
inline constexpr std::uint32_t kKLuchrData = 1;
inline constexpr std::uint32_t kKLIdentifier = 2;
inline constexpr std::uint32_t kKLKind = 7;
inline constexpr std::int32_t kKLKCHRuchrKind = 0;
inline constexpr std::int32_t kKLKCHRKind = 1;
inline constexpr std::int32_t kKLuchrKind = 2;

inline constexpr std::uint32_t cmdKey = 0x0100;
inline constexpr std::uint32_t shiftKey = 0x0200;
inline constexpr std::uint32_t alphaLock = 0x0400;
inline constexpr std::uint32_t optionKey = 0x0800;
inline constexpr std::uint32_t controlKey = 0x1000;
inline constexpr std::uint32_t rightShiftKey = 0x2000;
inline constexpr std::uint32_t rightOptionKey = 0x4000;
inline constexpr std::uint32_t rightControlKey = 0x8000;

inline constexpr std::uint16_t kUCKeyActionDown = 0;

OSStatus KLGetCurrentKeyboardLayout(KeyboardLayoutRef* layout);
OSStatus KLGetKeyboardLayoutWithIdentifier(std::int32_t id, KeyboardLayoutRef* layout);
// kKLIdentifier and kKLKind point at a 32-bit integer; the data tags at the
// layout's data.
OSStatus KLGetKeyboardLayoutProperty(KeyboardLayoutRef layout, std::uint32_t tag, const void** value);

OSErr NewTSMDocument(std::int16_t interfaceCount, const std::uint32_t* interfaceTypes, TSMDocumentID* document,
                     long refcon);
OSErr ActivateTSMDocument(TSMDocumentID document);
OSErr DeactivateTSMDocument(TSMDocumentID document);
OSErr DeleteTSMDocument(TSMDocumentID document);

std::uint32_t LMGetKbdType();
std::uint32_t GetCurrentEventKeyModifiers();

// `modifiers` is the high byte of the Carbon modifier mask.
OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, std::uint16_t keyCode, std::uint16_t keyAction,
                        std::uint32_t modifiers, std::uint32_t keyboardType, std::uint32_t options,
                        std::uint32_t* deadKeyState, UniCharCount maxLength, UniCharCount* actualLength,
                        UniChar* characters);
// `keycode` holds the modifier mask in bits 8-15 and the key in bits 0-6. Two
// characters come back as (first << 16) | second, one as the low word.
std::uint32_t KeyTranslate(const void* kchr, std::uint16_t keycode, std::uint32_t* state);

// Standard alerts.
struct AlertStdCFStringAlertParamRec {
  std::uint32_t version;
  bool movable;
  bool helpButton;
  std::u16string defaultText;
  std::u16string cancelText;
  std::u16string otherText;
  std::int16_t defaultButton;
  std::int16_t cancelButton;
  std::uint16_t position;
  std::uint32_t flags;
};
struct OpaqueDialog;
using DialogRef = OpaqueDialog*;
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, std::uint32_t version);
OSStatus CreateStandardAlert(std::int16_t alertType, const std::u16string& error, const std::u16string& explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* alert);
OSStatus RunStandardAlert(DialogRef alert, void* filter, std::int16_t* itemHit);

// Display fades.
using CGDisplayFadeReservationToken = std::uint32_t;
inline constexpr OSStatus kCGErrorSuccess = 0;
inline constexpr OSStatus kCGErrorNoneAvailable = 1011;
OSStatus CGAcquireDisplayFadeReservation(float seconds, CGDisplayFadeReservationToken* token);
OSStatus CGReleaseDisplayFadeReservation(CGDisplayFadeReservationToken token);

namespace testing {
void SetCurrentKeyboardLayout(std::int32_t id);
// Makes KLGetCurrentKeyboardLayout fail.
void FailCurrentKeyboardLayout(bool fail);
// Overrides the kind a layout reports (kKLKCHRuchrKind ... or any other value).
void SetKeyboardLayoutKind(std::int32_t id, std::int32_t kind);
void SetKeyModifiers(std::uint32_t mask);
void SetNewTSMDocumentResult(OSErr result);
int TSMDocumentsMade();
// The next `count` fade reservations fail; Acquired counts successful ones.
void FailFadeReservations(int count);
int FadeReservationsRequested();
struct AlertRecord {
  std::int16_t type;
  std::u16string error, explanation;
  AlertStdCFStringAlertParamRec param;
};
std::vector<AlertRecord> Alerts();
void SetAlertAnswer(std::int16_t itemHit);
void ResetCarbon();
}  // namespace testing

}  // namespace mac
