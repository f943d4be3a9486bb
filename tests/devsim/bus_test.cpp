// What the simulated devices answer to the command strings the programs
// send, in the forms the programs read.

#include "devsim/bus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "recorder/device_header.h"
#include "recorder_reader.h"

namespace devsim {
namespace {

using testing::ReadRecorder;
using testing::ReadRequest;
using testing::SplitGroup;

// 2024-03-01 12:00:00 in device seconds.
const DeviceSeconds kStart = recorder::ToDeviceSeconds({2024, 3, 1, 12, 0, 0});

// One Bus whose clock reads now_ms_, so device time moves only through Advance; Add fails the test
// whenever Configure returns a non-empty error text.
class BusTest : public ::testing::Test {
 protected:
  // Configure reports a problem as non-empty text and accepts with the empty string; the rejected
  // settings text is printed with the failure.
  void Add(const std::string& text) { ASSERT_EQ(bus_.Configure(text), "") << text; }
  std::string Ask(const std::string& request) { return bus_.Answer(request); }
  // Wraps Ask as the send function that the shared ReadRecorder and request helpers take, so they
  // talk to this fixture's bus.
  testing::SendFn Sender() {
    return [this](const std::string& request) { return Ask(request); };
  }
  // Seconds are turned into the milliseconds the bus clock reads.
  void Advance(std::int64_t seconds) { now_ms_ += seconds * 1000; }

  // Per-device clock offsets such as clock=-31 are counted from this PC time.
  std::int64_t now_ms_ = kStart * 1000;
  // Declared after now_ms_ so that member is initialised before the lambda can read it; the lambda
  // captures this, so the bus must not outlive the fixture.
  Bus bus_{[this] { return now_ms_; }};
};

// The record lines a generated file of the device's recorder holds.
std::vector<std::string> GeneratedLines(int kind, std::uint64_t seed, double days,
                                        DeviceSeconds end, std::vector<int> types = {3}) {
  // Builds options for a file that ends at `end` and covers `days` days; e.g. days=0.5 gives
  // duration 43200 s and start end-43200, the span a device configured with days=0.5 holds at
  // kStart.
  GeneratorOptions o;
  o.device_kind = kind;
  o.seed = seed;
  o.record_types = std::move(types);
  // Fractional days are truncated to whole seconds.
  o.duration_s = static_cast<std::int64_t>(days * 86400);
  o.start = end - o.duration_s;
  return testing::GeneratedLines(o);
}

// A silent Respond means no reply at all, which differs from an empty answer; a mute device stays
// silent both to the probe and to its own address, while other devices still answer.
TEST_F(BusTest, ProbeIsAnsweredByTheFirstDeviceUnlessItIsMute) {
  EXPECT_TRUE(bus_.Respond("1,1,+,!").silent);  // nothing on the bus
  Add("AA");
  Add("BA");
  EXPECT_EQ(Ask("1,1,+,!"), "2");
  // Configuring an existing address changes that device instead of adding another one.
  Add("AA:mute=1");
  EXPECT_TRUE(bus_.Respond("1,1,+,!").silent);
  EXPECT_TRUE(bus_.Respond("AA:RecACT-?,!").silent);
  EXPECT_EQ(Ask("BA:RecACT-?,!"), "1");
  // An address nobody has also stays silent rather than giving an error reply.
  EXPECT_TRUE(bus_.Respond("CA:RecACT-?,!").silent);  // no such address
}

// Firmware 2.5 answers the header request with a complete header line, which ParseDeviceHeader
// accepts as kind 1 with every configured field.
TEST_F(BusTest, NewDeviceDeliversItsHeaderReadyMade) {
  Add("AA:type=TRQ-NB,ver=2.5,id=77,name=Station 5,grp=North,knu1=150,kni1=300");
  EXPECT_EQ(Ask("AA:,VER@|-,dr, !"), "2.5");
  recorder::DeviceHeader h;
  h.header_line = Ask("AA:,fl rec.h");
  ASSERT_EQ(recorder::ParseDeviceHeader(h), 1) << h.header_line;
  EXPECT_EQ(h.typ, "TRQ-NB");
  EXPECT_EQ(h.id, "77");
  EXPECT_EQ(h.name, "Station 5");
  EXPECT_EQ(h.grp, "North");
  EXPECT_EQ(h.knu1, 150);
  EXPECT_EQ(h.kni1, 300);
  // The lower-case address is accepted, and its answer is the same header without its final
  // character.
  EXPECT_EQ(Ask("aa:,fl rec.h"), h.header_line.substr(0, h.header_line.size() - 1));
}

// Older firmware has no ready header, so the line is put together from two answers: the station
// part, then a factor part that is either read from stored factor registers or computed from range
// and kni.
TEST_F(BusTest, OldDeviceHeaderIsAssembledWithEitherFactorBranch) {
  const std::string station = ",gruppe-,station% 'id=%g;name=%n;grp=%$;typ=TRQ-N;ver=1;";
  const std::string tmpl = "!+ 'knu1=%&!;knu2=%!;kni1=%&!;kni2=%!;knp1=%&!;knp2=%!'";
  const std::string stored = ",regPN_fac-,regIN_fac-,regUN_fac-," + tmpl;
  const std::string derived =
      ",regknu-,regirange-,regkni-,*,du,pick 3,*,3,sqrt,*,sw,pick 3," + tmpl;
  // AA has fac=1, so its stored factors are read; BA has fac=0 and irange=5, so its current factor
  // has to be derived.
  Add("AA:type=TRQ-NK,ver=1.3,id=12,name=Old,grp=G,fac=1,knu1=100,kni1=200,knp1=20000");
  Add("BA:type=TRQ-N,ver=1.10,id=13,name=Older,grp=G,fac=0,knu1=100,kni1=50,irange=5");

  EXPECT_LT(std::stod(Ask("AA:,VER@|-,dr, !")), 2);
  EXPECT_EQ(Ask("AA:,VER").substr(0, 6), "TRQ-NK");
  // Error replies are recognised by ending with ">>".
  EXPECT_TRUE(Ask("AA:,fl rec.h").ends_with(">>"));  // old firmware has no ready header
  // regPN_fac reflects fac, which tells a reader which factor request to send.
  EXPECT_EQ(Ask("AA:,regPN_fac-?,!"), "1");
  EXPECT_EQ(Ask("BA:,regPN_fac-?,!"), "0");

  recorder::DeviceHeader a;
  // Both answers concatenated form one header line, with each factor written for both the 1 and
  // the 2 slot.
  a.header_line = Ask("AA:" + station) + Ask("AA:" + stored);
  EXPECT_EQ(a.header_line,
            "id=12;name=Old;grp=G;typ=TRQ-N;ver=1;"
            "knu1=100;knu2=100;kni1=200;kni2=200;knp1=20000;knp2=20000");
  ASSERT_EQ(recorder::ParseDeviceHeader(a), 1);

  // Derived: current factor = range x kni, power factor = knu x that x sqrt 3.
  recorder::DeviceHeader b;
  // Worked example: kni=50 and irange=5 give kni1=250, and knp1 = 100 x 250 x sqrt 3, about
  // 43301.27.
  b.header_line = Ask("BA:" + station) + Ask("BA:" + derived);
  ASSERT_EQ(recorder::ParseDeviceHeader(b), 1) << b.header_line;
  EXPECT_EQ(b.kni1, 250);
  EXPECT_EQ(b.kni2, 250);
  EXPECT_NEAR(b.knp1, 100 * 250 * std::sqrt(3.0), 0.001);
  EXPECT_EQ(b.knp2, b.knp1);
}

// Repeated header requests give the same answer until header-changes is on, in both dialects;
// turning the fault off again restores stable answers, which then show the new name.
TEST_F(BusTest, HeaderAnswersDifferOnlyWhileTheFaultIsOn) {
  Add("AA:ver=2.5");
  Add("BA:ver=1.3");
  const std::string station = "BA:,gruppe-,station% 'id=%g;name=%n;grp=%$;typ=TRQ-N;ver=1;";
  EXPECT_EQ(Ask("AA:,fl rec.h"), Ask("AA:,fl rec.h"));
  EXPECT_EQ(Ask(station), Ask(station));
  Add("AA:header-changes=1");
  Add("BA:header-changes=1");
  std::set<std::string> seen;
  for (int i = 0; i < 6; ++i)
    seen.insert(Ask("AA:,fl rec.h"));
  // Six requests must give six distinct answers, so the header changes on every request.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_NE(Ask(station), Ask(station));
  Add("AA:header-changes=0,name=Renamed");
  EXPECT_NE(Ask("AA:,fl rec.h").find(";name=Renamed;"), std::string::npos);
}

// RecACT answers 1 for a running recorder and 0 for a stopped one, and the directory request
// answers "address:name". The search over all devices lists each active, non-mute device, joined
// by CRLF.
TEST_F(BusTest, RecorderStateDirectoryAndDeviceSearch) {
  Add("AA:name=Station 5,grp=North");
  Add("BA:name=Off,grp=South,rec=off");
  Add("CA:name=Quiet,grp=,mute=1");
  EXPECT_EQ(Ask("AA:RecACT-?,!"), "1");
  EXPECT_EQ(Ask("BA:RecACT-?,!"), "0");
  EXPECT_EQ(Ask("BA:,dirn_"), "BA:Off");
  // The double-colon form gets the same directory answer.
  EXPECT_EQ(Ask("AA::dirn_"), "AA:Station 5");  // the viewer's form
  EXPECT_EQ(Ask("all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na"), "AA:Station 5  [North]");
  // rec=fixed counts as active, so BA now joins the search result; CA stays out because it is
  // mute.
  Add("BA:rec=fixed");
  EXPECT_EQ(Ask("all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na"),
            "AA:Station 5  [North]\r\nBA:Off  [South]");
}

// Device clocks follow the PC clock plus a per-device offset; setting the time for all devices
// gives every clock the same value, which clears the offsets.
TEST_F(BusTest, ClockRunsWithThePcClockAndIsSetForAllDevices) {
  Add("AA");
  // Puts BA 31 seconds behind the PC clock.
  Add("BA:clock=-31");
  EXPECT_EQ(Ask("aa:time-, 0,+, !"), std::to_string(kStart));
  EXPECT_EQ(Ask("BA:time-, 0,+, !"), std::to_string(kStart - 31));
  Advance(10);
  EXPECT_EQ(Ask("AA:time-, 0,+, !"), std::to_string(kStart + 10));
  // The set-time request answers empty and reaches AA and also every device; afterwards BA no
  // longer shows its -31 offset.
  EXPECT_EQ(Ask(std::to_string(kStart + 5000) + ",aa:,time// = .,all-,time//= x:x:x x.x.x"), "");
  EXPECT_EQ(Ask("AA:time-, 0,+, !"), std::to_string(kStart + 5000));
  EXPECT_EQ(Ask("BA:time-, 0,+, !"), std::to_string(kStart + 5000));
  // The dcf query over all devices answers "0" until a device has dcf set.
  EXPECT_EQ(Ask("all,dcf@,+,na,!"), "0");
  Add("BA:dcf=2");
  EXPECT_EQ(Ask("all,dcf@,+,na,!"), "2");
}

// A Bus made with factor 60 runs device time 60 times faster, so 60 PC seconds advance the device
// clock by 3600.
TEST_F(BusTest, FasterSimulationClock) {
  Bus fast([this] { return now_ms_; }, 60);
  ASSERT_EQ(fast.Configure("AA:rec=grow,days=0"), "");
  Advance(60);
  EXPECT_EQ(fast.Answer("AA:time-, 0,+, !"), std::to_string(kStart + 3600));
}

// errors=2 makes the next two requests, addressed or search, answer "<<device busy>>"; after that,
// answers are normal again.
TEST_F(BusTest, ErrorRepliesAndUnknownCommands) {
  Add("AA:errors=2");
  EXPECT_EQ(Ask("AA:RecACT-?,!"), "<<device busy>>");
  EXPECT_EQ(Ask("all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na"), "<<device busy>>");
  EXPECT_EQ(Ask("AA:RecACT-?,!"), "1");
  // Unknown commands, unaddressed text and malformed reads, including an impossible time stamp,
  // must each give an error reply rather than an empty answer.
  for (const char* request : {"AA:,nonsense", "hello", "AA:,fread#/~^^^^@ rec 0 10,!+ %6!",
                              "AA:,fread.#/~^^^^ rec 32.13.24 00:00:00 10,!+ %6!",
                              "AA:,x,du,-1,!=,if,fread.#|/~^^^^ rec . 10,!+ %6!"})
    EXPECT_TRUE(Ask(request).ends_with(">>")) << request;
  // delay_ms is the wait the bus asks of the caller before answering; it is 0 until delay= sets
  // it.
  EXPECT_EQ(bus_.Respond("AA:RecACT-?,!").delay_ms, 0);
  Add("AA:delay=250");
  EXPECT_EQ(bus_.Respond("AA:RecACT-?,!").delay_ms, 250);
}

// Each invalid setting is refused with an error text and creates no device, so the bus stays empty
// throughout.
TEST_F(BusTest, SettingsAreCheckedBeforeAnythingChanges) {
  EXPECT_NE(bus_.Configure("AA:type=XYZ"), "");
  EXPECT_NE(bus_.Configure("AA:ver=two"), "");
  EXPECT_NE(bus_.Configure("AA:name=a;b"), "");
  EXPECT_NE(bus_.Configure("AA:errors=-1"), "");
  EXPECT_NE(bus_.Configure("1A"), "");
  EXPECT_NE(bus_.Configure(":kind=1"), "");
  EXPECT_NE(bus_.Configure("AA:kind"), "");
  EXPECT_TRUE(bus_.devices().empty());
  // kind=2 selects type TRQ-NK, and the lower-case address is stored so that Find("AA") sees it.
  Add("aa:kind=2");
  EXPECT_EQ(bus_.Find("AA")->config().typ, "TRQ-NK");
  // days shapes the recorder content, so it is refused for a device that already exists.
  EXPECT_NE(bus_.Configure("AA:days=3"), "");  // only when the device is made
  EXPECT_NE(bus_.Configure("AA:bogus=1"), "");
}

// Reading the whole recorder gives exactly the blocks of a generated file of
// the same recorder, in both dialects.
TEST_F(BusTest, WholeRecorderReadsBackAsTheGeneratedFile) {
  // BA (ver 1.3) is read in the old dialect and AA and CA in the new one; CA also records types 19
  // and 3.
  Add("AA:ver=2.5,seed=5,days=0.5");
  Add("BA:ver=1.3,seed=6,days=0.5");
  Add("CA:ver=2.11,type=TRQ-NK,seed=7,days=0.5,rtypes=19/3");
  int requests = 0;
  const auto expected_a = GeneratedLines(1, 5, 0.5, kStart);
  ASSERT_GT(expected_a.size(), 25u);
  EXPECT_EQ(ReadRecorder(Sender(), "AA:", false, "", &requests), expected_a);
  // Reads come in groups of 10 lines, plus one last request that answers empty; e.g. 43 lines take
  // 5 groups and 6 requests.
  EXPECT_EQ(requests, static_cast<int>((expected_a.size() + 9) / 10) + 1);  // + the empty one
  EXPECT_EQ(ReadRecorder(Sender(), "BA:", true), GeneratedLines(1, 6, 0.5, kStart));
  EXPECT_EQ(ReadRecorder(Sender(), "CA:", false), GeneratedLines(2, 7, 0.5, kStart, {19, 3}));
  // The wrong dialect is refused.
  EXPECT_TRUE(Ask(ReadRequest("AA:", true, "", "")).ends_with(">>"));
  EXPECT_TRUE(Ask(ReadRequest("BA:", false, "", "")).ends_with(">>"));
}

// A read from a time stamp starts at the block whose span holds it, at the first block when the
// stamp is earlier, and returns only the last block when it is later.
TEST_F(BusTest, ReadFromATimeStampStartsAtTheBlockThatCoversIt) {
  Add("AA:ver=2.5,seed=5,days=0.5");
  const auto all = GeneratedLines(1, 5, 0.5, kStart);
  // A time inside block 7 starts there; the stamp of block 7 itself too.
  const std::string stamp = all[7].substr(0, 17);
  auto from = ReadRecorder(Sender(), "AA:", false, stamp);
  EXPECT_EQ(from, std::vector<std::string>(all.begin() + 7, all.end()));
  // One second before block 8 starts is still inside block 7.
  const DeviceSeconds inside = *recorder::ParseRecordTimeStamp(all[8].substr(0, 17)) - 1;
  from = ReadRecorder(Sender(), "AA:", false, recorder::FormatRecordTimeStamp(inside));
  EXPECT_EQ(from.front(), all[7]);
  // Before the first block: from the first; after the last: the last again.
  EXPECT_EQ(ReadRecorder(Sender(), "AA:", false, "01.01.20 00:00:00"), all);
  EXPECT_EQ(ReadRecorder(Sender(), "AA:", false, "01.01.30 00:00:00"),
            std::vector<std::string>{all.back()});
}

// Old-dialect group replies end with a right-aligned six-character number: the index to continue
// from, or -1 when nothing follows.
TEST_F(BusTest, GroupRepliesEndWithSixCharacterContinuation) {
  Add("AA:ver=1.3,seed=5,days=0.2");
  // A group of 3 lines continues at index 3.
  const std::string first = Ask(ReadRequest("AA:", true, "", "", 3));
  EXPECT_EQ(first.substr(first.size() - 6), "     3");
  const auto g = SplitGroup(first, false);
  ASSERT_EQ(g.lines.size(), 3u);
  for (const auto& line : g.lines)
    EXPECT_EQ(line.size(), 530u);
  // The last group says there is no more, and "-1" then gives nothing.
  const std::size_t total = GeneratedLines(1, 5, 0.2, kStart).size();
  // Starting two lines before the end reaches the final group, which reports -1.
  const std::string last = Ask(ReadRequest("AA:", true, std::to_string(total - 2), ""));
  EXPECT_EQ(last.substr(last.size() - 6), "    -1");
  // Continuing from -1, or from one past the last index, gives an empty reply, which ends a
  // reader's loop.
  EXPECT_EQ(Ask(ReadRequest("AA:", true, "-1", "")), "");
  EXPECT_EQ(Ask(ReadRequest("AA:", true, std::to_string(total), "")), "");
}

// An empty recorder still reports itself active, but its first read answers empty in both
// dialects.
TEST_F(BusTest, EmptyRecorderAnswersTheFirstReadWithNothing) {
  Add("AA:rec=empty");
  EXPECT_EQ(Ask("AA:RecACT-?,!"), "1");
  EXPECT_EQ(Ask(ReadRequest("AA:", false, "", "")), "");
  Add("BA:ver=1.3");
  Add("BA:rec=empty");
  EXPECT_EQ(Ask(ReadRequest("BA:", true, "", "")), "");
}

// Each group holds exactly one shortened line among ten full 530-character ones: 529 characters
// here in the old dialect, 528 in the new.
TEST_F(BusTest, ShortLineFaultCutsOneLinePerGroup) {
  Add("AA:ver=1.3,seed=5,days=0.3,short=2");
  Add("BA:ver=2.5,seed=5,days=0.3,short=1");
  // How many lines of the first group have `length` characters.
  const auto count = [&](const std::string& address, bool old, std::size_t length) {
    // SplitGroup's second argument marks the new dialect, the reverse of `old`.
    const auto g = SplitGroup(Ask(ReadRequest(address, old, "", "")), !old);
    return std::count_if(g.lines.begin(), g.lines.end(),
                         [&](const std::string& l) { return l.size() == length; });
  };
  EXPECT_EQ(count("AA:", true, 529), 1);
  // A repeated read again has exactly one short line, so the fault applies on every read.
  EXPECT_EQ(count("AA:", true, 529), 1);
  EXPECT_EQ(count("AA:", true, 530), 10);
  EXPECT_EQ(count("BA:", false, 528), 1);  // a byte short
  EXPECT_EQ(count("BA:", false, 530), 10);
}

// A growing recorder delivers its open block last; the next read from that
// block's time stamp gets it again, grown, and what followed.
TEST_F(BusTest, GrowingRecorderResumesFromItsLastBlock) {
  // rec=grow adds data as device time passes; gaps=0 keeps the blocks contiguous so the resumed
  // read lines up.
  Add("AA:ver=2.5,seed=9,days=0.1,rec=grow,gaps=0");
  auto file = ReadRecorder(Sender(), "AA:", false);
  ASSERT_FALSE(file.empty());
  Advance(2 * 3600);
  // Resumes from the time stamp of the still-open last block.
  const std::string resume = file.back().substr(0, 17);
  const auto more = ReadRecorder(Sender(), "AA:", false, resume);
  ASSERT_GT(more.size(), 1u);
  EXPECT_EQ(more.front().substr(0, 17), resume);
  // The stale copy of the open block is replaced by its grown version; the joined file must then
  // equal the device's whole record list.
  file.pop_back();
  file.insert(file.end(), more.begin(), more.end());
  EXPECT_EQ(file, bus_.Find("AA")->RecordLines());
  // Stopping the recorder keeps its blocks.
  Add("AA:rec=fixed");
  Advance(3600);
  EXPECT_EQ(ReadRecorder(Sender(), "AA:", false).size(), file.size());
}

// The logbook as the event-log reader sees it: identity lines, the newest
// entry, then groups of 20 newest first until an empty reply.
TEST_F(BusTest, LogbookReadsNewestFirstInBothForms) {
  // AA holds 45 entries in the dot form; BA uses the millisecond form and writes the echoed number
  // with a decimal comma.
  Add("AA:ver=2.11,name=Station 5,logbook=45");
  Add("BA:ver=2.5,logfmt=ms,logbook=3");
  // The identity request answers type, version, directory entry and the echoed number, each on its
  // own CRLF line.
  EXPECT_EQ(Ask("AA:,ver% '%f%Y%w',dirn_, 1.234,! %5D.D"),
            "TRQ-N\r\n2.11\r\nAA:Station 5\r\n1.234");
  EXPECT_EQ(Ask("BA:,ver% '%f%Y%w',dirn_, 1.234,! %5D.D").substr(0, 5), "TRQ-N");
  EXPECT_TRUE(Ask("BA:,ver% '%f%Y%w',dirn_, 1.234,! %5D.D").ends_with("1,234"));

  const std::string dot = "EVENTLOG~~~%//// '%/:D.D : %n' 1";
  const std::string ms = "EVENTLOG~~~%//// '%/:DD%4.3w : %n' 1";
  // Asks for up to 20 entries starting at index i; an index at or past the last entry gives an
  // empty reply.
  const auto group = [&](const std::string& a, int i, const std::string& form) {
    return Ask(a + "," + std::to_string(i) + ",du,EVENTLOGF-,>=,if,!!,else," + form + "..20 .");
  };
  std::vector<std::string> entries;
  // Steps by 20 until an empty reply: 45 entries come as 20, 20 and 5, followed by a fourth, empty
  // request.
  for (int i = 0;; i += 20) {
    const std::string reply = group("AA:", i, dot);
    if (reply.empty()) break;
    std::istringstream in(reply);
    for (std::string line; std::getline(in, line);) {
      // getline splits only at LF, so the CR of each CRLF is stripped here.
      if (line.back() == '\r') line.pop_back();
      entries.push_back(line);
    }
  }
  ASSERT_EQ(entries.size(), 45u);
  // The first entry of the first group equals the newest-entry request.
  EXPECT_EQ(entries.front(), Ask("AA:," + dot));
  // "MM-DD-YY hh:mm:ss : text"; reformatted as "20YY-MM-DD ..." they fall in time.
  std::vector<std::string> reformatted;
  for (const auto& e : entries) {
    ASSERT_GT(e.size(), 20u);
    EXPECT_EQ(e.substr(17, 3), " : ");
    // "MM-DD-YY hh:mm:ss : text" becomes "20YY-MM-DD hh:mm:ss : text", which sorts as text in time
    // order, so descending order shows newest first.
    reformatted.push_back("20" + e.substr(6, 2) + "-" + e.substr(0, 5) + e.substr(8));
  }
  EXPECT_TRUE(std::is_sorted(reformatted.rbegin(), reformatted.rend()));
  // In the millisecond form " : " comes 4 characters later, after ".mmm".
  EXPECT_EQ(Ask("BA:," + ms).substr(17, 7).find(" : "), 4u);  // "hh:mm:ss.mmm : "

  // New entries; a small logbook forgets the old ones.
  Add("CA:ver=2.5,logbook=5,logcap=8");
  Add("CA:log-add=10");
  ASSERT_EQ(bus_.Find("CA")->logbook().size(), 8u);
  for (const LogEntry& e : bus_.Find("CA")->logbook())
    EXPECT_GE(e.time, kStart - 10);
  // With 8 entries, a group starting at index 20 is empty.
  EXPECT_EQ(group("CA:", 20, dot), "");

  // An entry of a given text; twice in one second they read the same.
  Add("CA:log-text=Relay test");
  Add("CA:log-text=Relay test");
  const std::string twice = group("CA:", 0, dot);
  EXPECT_EQ(twice.substr(0, twice.find("\r\n")), Ask("CA:," + dot));
  EXPECT_EQ(twice.substr(twice.find("\r\n") + 2, twice.find("\r\n")), Ask("CA:," + dot));
  EXPECT_TRUE(Ask("CA:," + dot).ends_with(" : Relay test"));
}

}  // namespace
}  // namespace devsim
