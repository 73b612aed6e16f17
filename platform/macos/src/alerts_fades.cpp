/*
 * Records alerts and hands out display fade reservations in memory, with no real dialog or fade
 * behind them. An alert is created into one shared dialog; running it appends its record to a list
 * and returns a preset answer. One fade reservation can be held at a time. The state sits in a
 * single mutex-guarded object that the testing functions preset, read and reset.
 */
#include <mutex>

#include "mac/carbon.h"

namespace mac {

struct OpaqueDialog {
  testing::AlertRecord record;
};

namespace {

struct State {
  std::mutex lock;
  std::vector<testing::AlertRecord> alerts;
  OpaqueDialog dialog;  // one alert at a time, as the driver runs them
  std::int16_t answer = 1;
  int failFades = 0;
  int fadesRequested = 0;
  CGDisplayFadeReservationToken held = 0;
  CGDisplayFadeReservationToken nextToken = 1;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, std::uint32_t version) {
  if (param == nullptr || version != 1) return paramErr;
  *param = AlertStdCFStringAlertParamRec{1, true, false, u"OK", {}, {}, 1, 0, 0, 0};
  return noErr;
}

OSStatus CreateStandardAlert(std::int16_t alertType, const std::u16string& error, const std::u16string& explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* alert) {
  if (alert == nullptr || param == nullptr) return paramErr;
  State& s = S();
  std::lock_guard guard(s.lock);
  // The parameters are copied, so the caller's record may go away. A second create overwrites this
  // same dialog, and running the earlier handle then records the newer alert.
  s.dialog.record = testing::AlertRecord{alertType, error, explanation, *param};
  *alert = &s.dialog;
  return noErr;
}

OSStatus RunStandardAlert(DialogRef alert, void*, std::int16_t* itemHit) {
  if (alert == nullptr || itemHit == nullptr) return paramErr;
  State& s = S();
  std::lock_guard guard(s.lock);
  s.alerts.push_back(alert->record);
  *itemHit = s.answer;
  return noErr;
}

OSStatus CGAcquireDisplayFadeReservation(float, CGDisplayFadeReservationToken* token) {
  State& s = S();
  std::lock_guard guard(s.lock);
  ++s.fadesRequested;
  // Requests are counted before this test, so refused ones count too. A refusal here does not use
  // up one of the failures set by FailFadeReservations.
  if (token == nullptr || s.held != 0) return kCGErrorNoneAvailable;
  if (s.failFades > 0) {
    --s.failFades;
    return kCGErrorNoneAvailable;
  }
  // Tokens start at 1, leaving 0 to mean none held. After 1 is released the next is 2, so
  // releasing 1 again gives paramErr.
  s.held = *token = s.nextToken++;
  return kCGErrorSuccess;
}

OSStatus CGReleaseDisplayFadeReservation(CGDisplayFadeReservationToken token) {
  State& s = S();
  std::lock_guard guard(s.lock);
  if (token == 0 || token != s.held) return paramErr;
  s.held = 0;
  return kCGErrorSuccess;
}

namespace testing {

void ResetKeyboard();

void FailFadeReservations(int count) {
  State& s = S();
  std::lock_guard guard(s.lock);
  s.failFades = count;
}

int FadeReservationsRequested() {
  State& s = S();
  std::lock_guard guard(s.lock);
  return s.fadesRequested;
}

std::vector<AlertRecord> Alerts() {
  State& s = S();
  std::lock_guard guard(s.lock);
  return s.alerts;
}

void SetAlertAnswer(std::int16_t itemHit) {
  State& s = S();
  std::lock_guard guard(s.lock);
  s.answer = itemHit;
}

void ResetCarbon() {
  ResetKeyboard();
  State& s = S();
  std::lock_guard guard(s.lock);
  s.alerts.clear();
  s.answer = 1;
  s.failFades = 0;
  s.fadesRequested = 0;
  // nextToken keeps counting, so a token from before the reset cannot match a later one.
  s.held = 0;
}

}  // namespace testing

}  // namespace mac
