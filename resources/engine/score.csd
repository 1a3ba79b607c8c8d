<CsoundSynthesizer>
<CsOptions>
{{CSOPTIONS}}
</CsOptions>
<CsInstruments>
; Brindlex sound engine.
;
; Signal flow, in the order instruments run inside a period (ascending numbers):
;   1        choke: ends the voices of one track that started before it
;   2..13    the twelve track voices, each a full strip: sample playback (region, reverse, loop,
;            pitch), attack and decay, DJ filter with resonance, drive (Tape, Tube, Fuzz), crush,
;            five-band EQ, volume, pan and three post-fader sends; the EQ-tapped track also
;            feeds the analyser tap
;   20       control stage: the tempo every tempo-synced effect times itself by
;   99       the eight LFOs: their values per track and target, read by the voices
;   100      the dry bus into the mix
;   201..203 send buses 1..3: slot A, slot B (in parallel or in series), low and high cut, volumes
;   205..208, 215..219   FX-lane effects on the mix (Repeat, Tape stop, Pitch, Volume, Chopper,
;            Bitrot, Mouth, Filter, Ring mod); 209 stops them all
;   211..214, 225   always-on stages with no processing of their own (the program starts them
;            with every score)
;   221..224 output stage: DC blocking, non-finite guard, soft ceiling, analyser tap
;   230      writes the two outputs and clears every bus for the next period
;
; Every value read from a channel or a p-field is clamped to its range (a NaN takes the neutral
; value) before it reaches a filter, so no filter state can run away.
;
; Tables 1..96 belong to the samples (track x 8 + slot + 1) and are reloaded at any time by the
; program; nothing else uses those numbers. The live engine keeps its samples in longer tables of
; its own (1001 on, made once at its start) that it lends to those slots: see giSampleSlots.


sr = 44100
ksmps = 32
nchnls = 2
0dbfs = 1

; Controls that do not need every period are read every 128 frames (2.9 ms) whatever the period:
; every fourth period of 32 frames, every second of 64, every period of 128.
giReadEvery = max(1, int(128 / ksmps))
; A sounding send bus measures its output every 512 frames (11.6 ms).
giMeasureEvery = max(1, int(512 / ksmps))

; ---------------------------------------------------------------------------------------------
; Every control channel the program writes is declared here, so none is ever created on the
; caller's thread at its first write. Per-track channels are word + track number 1..12.

gSTrackWords[] fillarray "volume", "delay", "pan", "pitch", "macroA", "macroB", "macroC", \
                         "decay", "djfilter", "reso", "crush", "driveMode", "attack", \
                         "bellfreq", "bellgain", "bellq", "lsfreq", "lsgain", "lsq", \
                         "pkfreq", "pkgain", "pkq", "hsfreq", "hsgain", "hsq", \
                         "phfreq", "phgain", "phq"
; Neutral values until the program sends the track's settings.
giTrackDefaults[] fillarray 0, 0, 0, 0, 0, 0, 0, \
                            1, 0, 0, 0, 0, 0, \
                            1000, 0, 2, 100, 0, 0.71, \
                            250, 0, 2, 8000, 0, 0.71, \
                            3500, 0, 2

; The voices read their track's settings from this table (track x 28 + word), not from the
; channels: a voice that looks channels up by name pays for it at every note start. The program
; copies the track channels into it before the next period whenever it has written them, and
; finds it through the channel "trackValuesTable"; until then it holds the neutral values.
giTrackValues ftgen 0, 0, -364, -2, 0
chn_k "trackValuesTable", 3
chnset giTrackValues, "trackValuesTable"
itrack = 1
while itrack <= 12 do
  iword = 0
  while iword < 28 do
    Sname sprintf "%s%d", gSTrackWords[iword], itrack
    chn_k Sname, 3
    chnset giTrackDefaults[iword], Sname
    tabw_i giTrackDefaults[iword], itrack * 28 + iword, giTrackValues
    iword += 1
  od
  itrack += 1
od

; Where a sample table's frames are: per table number n (1..96), entry 2n names the table that
; holds the slot's sample, 0 the slot's own table n (made to the sample's length, as exports
; make them) and -1 none, and entry 2n + 1 its frames. The live engine writes it (found through
; the channel "sampleSlotsTable") for the slots it lends its tables to, and only while no note
; names them; other slots, and every slot of an export, stay at 0.
giSampleSlots ftgen 0, 0, -(2 * 97), -2, 0
chn_k "sampleSlotsTable", 3
chnset giSampleSlots, "sampleSlotsTable"

gSSendWords[] fillarray "sendtype", "senda", "sendb", "sendtypeb", "sendab", "sendbb", \
                        "sendkeepb", "sendlc", "sendhc", "sendvol", "sendvolb"
ibus = 1
while ibus <= 3 do
  iword = 0
  while iword < 11 do
    Sname sprintf "%s%d", gSSendWords[iword], ibus
    chn_k Sname, 3
    iword += 1
  od
  Sname sprintf "sendrunning%d", ibus
  chn_k Sname, 3
  ibus += 1
od
chn_k "sendawake", 3
; 1 while the program's warm-up starts the send effects: the reverbs' lines are cleared then, off
; the audio thread, which maps their pages; at any other start they are kept and masked (see
; FEEDBACK_NETWORK).
chn_k "sendclearlines", 3

gSLfoWords[] fillarray "lfoShape", "lfoRate", "lfoDepth", "lfoTrack", "lfoTarget"
ilfo = 1
while ilfo <= 8 do
  iword = 0
  while iword < 5 do
    Sname sprintf "%s%d", gSLfoWords[iword], ilfo
    chn_k Sname, 3
    iword += 1
  od
  ilfo += 1
od

; The voices read these three straight from the global variables the channels are (chnexport),
; with no name to look up when a note starts.
gkEqTap chnexport "eqtap", 3
gkEqBypass chnexport "eqbypass", 3
chn_k "tempo", 3
chn_k "lfoLive", 3
; Every note starts on its own frame inside the period: 1 in exports (instances are built as
; notes need them), 2 live (the program builds the instances ahead, before the first period).
gkExactStarts chnexport "exactStarts", 3
chn_k "lfoBeat", 3
chn_k "lfoPatternBeats", 3
chnset 120, "tempo"
chnset 1, "lfoRate1"
chnset 1, "lfoRate2"
chnset 1, "lfoRate3"
chnset 1, "lfoRate4"
chnset 1, "lfoRate5"
chnset 1, "lfoRate6"
chnset 1, "lfoRate7"
chnset 1, "lfoRate8"

; The tapped track's signal, one period at a time, read by the program after each period.
chn_a "eqtapout", 2

; ---------------------------------------------------------------------------------------------
; Buses (cleared by instr 230 at the end of every period).
gaDryL init 0
gaDryR init 0
gaSend1L init 0
gaSend1R init 0
gaSend2L init 0
gaSend2R init 0
gaSend3L init 0
gaSend3R init 0
gaMixL init 0
gaMixR init 0
gaTap init 0

gkTempo init 120
; Choke bookkeeping, indexed by voice instrument (2..13): the last serial given to a voice, the
; serial up to which the voices are choked (the mark) and the frame the last choke that raised the
; mark starts on. Chokes write them at init, the voices read them in their periods: every init of
; a period runs before any period's code, so a choke reaches the older voices in the period it
; starts in, and is ordered with the notes of that period as they were sent. (An i-array, as an
; element of a k-array is only written in the periods.)
giVoiceSerial[] init 14
giChokedUpTo[] init 14
giChokeFrame[] init 14
; At init: the choke mark of voice instrument INSTR rises to serial LAST, from frame FRAME unless
; the mark already stood there (then nothing changes: the code goes on at label KEPT). LAST is
; never below the mark (the last serial given, or the mark itself), so the mark never falls.
#define RAISE_CHOKE_MARK(INSTR'LAST'FRAME'KEPT) #
  if $LAST. <= giChokedUpTo[$INSTR.] igoto $KEPT.
  giChokeFrame[$INSTR.] = $FRAME.
  giChokedUpTo[$INSTR.] = $LAST.
$KEPT.:
#
; Constants of the voices' periods, worked out once here: in a voice, each would be an init step
; at every note's start. Frames of a choke's fade and its step per period; the period of a live
; voice (32 frames) in seconds and per second; one period in seconds; a one-shot's end fade in
; frames; how long before the note's end a steady period must end (six periods); minus a period.
giChokeFrames = 0.005 * sr
giChokeStep = ksmps / giChokeFrames
giLiveStep = 32 / sr
giLiveRate = sr / 32
giPeriodSeconds = ksmps / sr
giFadeFrames = 0.002 * sr
giSteadyMargin = 6 * ksmps / sr
giNegPeriod = -ksmps
; FX-lane bookkeeping, indexed by instrument - 200: the serial of the last effect started, the
; serial up to which 209 stopped them, the instance that owns each type's output, and when each
; type's current run ends (score seconds).
giFxSerial init 0
gkFxStoppedUpTo init 0
gkFxOwner[] init 20
giFxRunEnd[] init 20
; LFO modulation per track (1..12) and target (0..10), at track x 11 + target, written by instr
; 99 and read by the voices a track's row at a time (row 0 is never read).
giModValues ftgen 0, 0, -(13 * 11), -2, 0
; Where each LFO added its value last period (track row 0 is never read).
gkLfoTo[][] init 8, 2

; ---------------------------------------------------------------------------------------------
; Lines: the long lines of the lane and send effects, tables that are never cleared as a whole
; (an effect that starts again works on its lines as they are; see each effect). A live engine
; makes every line with the orchestra, and the program maps the pages of the lines an effect uses
; on another thread before that effect plays a period (a page the audio thread touches first
; costs it a trip through the kernel): the lane effects' at the start, a send slot's once it
; holds an effect that uses them. "lines" holds their count, "line1".. their numbers. An offline render (whose options define
; LINES_WHEN_USED) makes a line when the first effect that needs it starts, so it makes and fills
; in only the lines its score plays through.
#ifdef LINES_WHEN_USED
giLinesAtLoad = 0
#else
giLinesAtLoad = 1
#end

; Slice buffer of the Repeat lane effect (about 2.97 s per channel; automatic numbers start above
; the sample tables). Silence, not normalised (-2): a normalising GEN reads every value of the
; fresh table once.
giRepeatFrames = 131072
giRepeatL init 0
giRepeatR init 0
; The lines of the Tape stop lane effect: two pairs (an instance that fades out keeps its own
; while the next one starts), each a ring of 262144 frames (5.9 s, more than the longest stop)
; after index 0, which stays 0. A run writes its frames from its first on and never clears the
; ring: a read of a frame it has not written takes index 0, so an earlier run is never heard.
giTapeRing = 262144
giTapeLines[] init 4
giTapeNext init 0
; The send effects' lines: for each slot of each bus (slot A of bus 1, slot B of bus 1, slot A of
; bus 2 and so on) a left and a right ring that the slot's Delay, Tape echo and Reverse share (a
; slot holds one effect at a time): 6 s, as the Reverse reads chunks of up to 2.9 s backwards from
; up to twice that far back (a Delay or a Tape echo alone needs half: an offline render makes that
; much for one). giSendLinePos holds each slot's position, the ring index its next frame goes to,
; which every start of its effects keeps.
giSendLineFrames = 264600
giSendLines[] init 12
giSendLinePos ftgen 0, 0, -6, -2, 0
if giLinesAtLoad == 0 igoto linesWhenUsed
giRepeatL ftgen 0, 0, giRepeatFrames, -2, 0
giRepeatR ftgen 0, 0, giRepeatFrames, -2, 0
iline = 0
while iline < 4 do
  itable ftgen 0, 0, -(giTapeRing + 1), -2, 0
  giTapeLines[iline] = itable
  iline += 1
od
iline = 0
while iline < 12 do
  itable ftgen 0, 0, -giSendLineFrames, -2, 0
  giSendLines[iline] = itable
  iline += 1
od
linesWhenUsed:
chn_k "lines", 3
chnset (giLinesAtLoad == 1 ? 18 : 0), "lines"
iline = 0
while iline < 18 do
  Sname sprintf "line%d", iline + 1
  chn_k Sname, 3
  if iline == 0 then
    itable = giRepeatL
  elseif iline == 1 then
    itable = giRepeatR
  elseif iline < 6 then
    itable = giTapeLines[iline - 2]
  else
    itable = giSendLines[iline - 6]
  endif
  chnset itable, Sname
  iline += 1
od
; The frame numbers 0..ksmps - 1 of a period, as a signal, which the send buses fill in (see
; instr 201).
gaFrameNumbers init 0
; The frame numbers 0..ksmps - 1 of a period, read whole by a voice's choke fade.
giFrames ftgen 0, 0, -ksmps, -7, 0, ksmps, ksmps

; Vowel formants A, E, I, O, U (Hz); the filter weighs them 1, 0.6 and 0.35.
giF1[] fillarray 730, 530, 300, 570, 330
giF2[] fillarray 1090, 1840, 2250, 840, 870
giF3[] fillarray 2440, 2480, 2900, 2410, 2240

; ---------------------------------------------------------------------------------------------
; Choke: ends every voice of instrument p4 that started before it, with the voices' short
; release. Every voice takes a serial number at init; the choke raises the mark, at init, to the
; last serial given so far. A note sent in the same period after the choke initialises later,
; gets a higher serial and plays on. (A voice chokes its own track's older voices itself, the
; same way: see the voices.)
; With p5 (and p4 0) it releases one voice instead: the newest whose p1 is exactly p5 (the
; program tags a note it starts ahead of its block with a fraction of its instrument number, and
; releases it when the host's next block does not play it). The voice fades over its 5 ms release.
instr 1
  iinstr = int(p4)
  if iinstr >= 2 && iinstr <= 13 then
    ilast = giVoiceSerial[iinstr]
    iframe = int(p2 * sr)
    $RAISE_CHOKE_MARK(iinstr'ilast'iframe'marked)
  endif
  inargs pcount
  itagged = (inargs >= 5 ? p5 : 0)
  if itagged >= 2 && itagged < 14 then
    turnoff2 itagged, 6, 1
  endif
  turnoff
endin

; ---------------------------------------------------------------------------------------------
; Track voices. p3 duration (s), p4 velocity 0..1, p5 sample table, p6..p10 region frames
; (start, end, reverse, loop, reserved; all 0 = whole sample), p11..p25 locks in the order
; Pitch, Filter, Decay, Crush, Pan, Volume, Attack, Reso, Drive, Low, Mid, High, Send 1..3,
; p26 the other tracks whose older voices the note chokes (its choke group: 1 for track 1, 2 for
; track 2, 4 for track 3 and so on, summed).
; Export lines may end after p5, p10 or p25: absent fields read as 0.
;
; A voice reads its table only until p3 (plus a 5 ms release) or until a choke's 5 ms fade, so
; the program can reload the table 0.25 s after either.
instr 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13
  itrack = int(p1) - 1            ; 1..12, as in the channel names
  iinstr = int(p1)
  inargs pcount
  ; A note chokes its own track's older voices: the mark rises to the last serial given before
  ; this voice's, from this note's frame (unless the mark already stood there), before any other
  ; check, so a note that plays nothing still chokes. Then the same for each other track in p26.
  ; The program sends no choke events for a live note.
  ilast = giVoiceSerial[iinstr]
  istartFrame = int(p2 * sr)
  $RAISE_CHOKE_MARK(iinstr'ilast'istartFrame'ownChoked)
  iserial = ilast + 1
  giVoiceSerial[iinstr] = iserial
  ; (A pass for each track up to the last one named: a track not named keeps its mark and frame.)
  ichokes = int(p26)
  if inargs < 26 || ichokes <= 0 || ichokes >= 4096 igoto othersChoked
  iother = 2
chokeOther:
  iotherLast = giVoiceSerial[iother]
  if ichokes % 2 == 0 igoto otherChoked
  $RAISE_CHOKE_MARK(iother'iotherLast'istartFrame'otherChoked)
  ichokes = int(ichokes / 2)
  iother += 1
  if ichokes > 0 igoto chokeOther
othersChoked:
  ; (Read in the periods by this index: an i-time index would read the mark at init only.)
  kinstr init iinstr
  ; (A NaN gives 0: max keeps its first value against a NaN.)
  ivel = min(1, max(0, p4))
  itab = int(p5)

  istart = p6
  iend = p7
  irev = p8
  iloop = p9
  ; A short line (exports) leaves fields out: those read as 0. Only such a line pays for the
  ; checks, which every live note (all 25 fields) skips at once (an i-time jump, so the periods
  ; do not test it again). The locks are read straight from their fields (a copy of each is an
  ; init step more at every note's start), so a short line sets those fields it left out.
  if inargs >= 25 igoto fullLine
  istart = (inargs >= 6 ? p6 : 0)
  iend = (inargs >= 7 ? p7 : 0)
  irev = (inargs >= 8 ? p8 : 0)
  iloop = (inargs >= 9 ? p9 : 0)
  p11 = (inargs >= 11 ? p11 : 0)
  p12 = (inargs >= 12 ? p12 : 0)
  p13 = (inargs >= 13 ? p13 : 0)
  p14 = (inargs >= 14 ? p14 : 0)
  p15 = (inargs >= 15 ? p15 : 0)
  p16 = (inargs >= 16 ? p16 : 0)
  p17 = (inargs >= 17 ? p17 : 0)
  p18 = (inargs >= 18 ? p18 : 0)
  p19 = (inargs >= 19 ? p19 : 0)
  p23 = (inargs >= 23 ? p23 : 0)
  p24 = (inargs >= 24 ? p24 : 0)
  p25 = (inargs >= 25 ? p25 : 0)
fullLine:

  if itab < 1 || itab > 96 then
    turnoff
    igoto done
  endif
  ; The sample table: frames and channels. A table read from a sound file (exports) keeps the
  ; file's channels, interleaved (converted samples are stereo, others may have more; channels 1
  ; and 2 are played); a table the program fills itself has no file behind it (nsamp 0) and holds
  ; the left channel's frames, then the right's, at the engine's rate. In the live engine that is
  ; a longer table lent to the slot (giSampleSlots names it and the frames), the sample at its
  ; start.
  ; (Decided by i-time choices, not if-blocks: an if-block on i-time values is tested again in
  ; every period of the note.)
  iplanar = 1
  ichn = 2
  ilent tab_i 2 * itab, giSampleSlots
  if ilent == 0 igoto ownTable
  iframes tab_i 2 * itab + 1, giSampleSlots
  itab = ilent
  igoto tableRead
ownTable:
  iframes = int(ftlen(itab) / 2)
  if nsamp(itab) <= 0 igoto tableRead
  iplanar = 0
  ichn = ftchnls(itab)
  iframes = nsamp(itab)
tableRead:
  if ichn < 1 || iframes < 2 then
    turnoff
    igoto done
  endif

  ; Region: all zero (or an empty range) plays the whole sample.
  if iend > istart igoto regionSet
  istart = 0
  iend = iframes
regionSet:
  istart limit istart, 0, iframes - 1
  iend limit iend, istart + 1, iframes
  ilen = iend - istart
  idur limit p3, 0.002, 1e300

  ; Volume: a lock of 0.1 is silence, other locks dB / 24 + 2.
  ilockGain = (p16 == 0 ? -1 : (p16 < 0.5 ? 0 : ampdb(limit((p16 - 2) * 24, -120, 6))))

  ibaseRate = ftsr(itab) / sr
  ; Reads of a one-shot run 0..ilen - 1 forwards (path 0) or -(ilen - 1)..0 reversed (path 1) and
  ; end at the region's end; a loop (path 2) reads any of the table's frames around the first it
  ; plays, and its end is out of reach.
  ifirst = istart
  ipath = 0
  ioneShot = 1
  iendAt = ilen
  if irev == 0 igoto forwards
  ifirst = iend - 1
  ipath = 1
forwards:
  if iloop == 0 igoto pathSet
  ipath = 2
  ioneShot = 0
  iendAt = ilen + 1e300
pathSet:

  ; A steady period (see below) must end before the note's release can begin.
  ifastEnd = p3 - giSteadyMargin
  ; With exact starts the note begins ioff frames into its first period (the frame the engine
  ; starts it on: its start time in whole frames, on the period grid).
  iexact limit floor(i(gkExactStarts)), 0, 1
  ioff = (istartFrame % ksmps) * iexact
  ; Constants of the periods, worked out here: an i-time expression inside the periods' code
  ; would be an init step of its own, and would pin that code to the init pass (below).
  ioffSeconds = ioff / sr
  iendByPeriod = ioneShot * (1 - iexact)

  ; --- the track's settings, replaced by the step's locks, plus the LFOs: read every 128 frames
  ; (2.9 ms, giReadEvery periods), which is plenty for controls and saves most of a voice's
  ; control work. Everything that follows from them is worked out here too, so the periods
  ; between two reads only run the signal path. ---------------------------------------------------
  kcount init 0
  kpos init 0
  kendFade init 1
  kdecEnv init 1
  kchokeGain init 1
  ; With exact starts: where a choke's fade begins, in frames from the note's first (-1: none).
  kchokeAt init -1
  ; Frames from the note's first to this period's first (0 in the first period, which plays from
  ; the note's own frame).
  knoteAt init -ksmps
  kvolGain init limit(ilockGain, 0, 1e300) * ivel
  ; (As a k-variable, so the test of it in the periods' code needs no init step.)
  klockGain init ilockGain
  ; The voice's first period is the only one with kprocWas below 0: -1, every ramp rises from
  ; silence; -2 (exact starts), its gains hold as after a switch of paths.
  kprocWas init -1 - iexact
  kprocPrev init -1
  ; The first period plays only from the note's own frame on, so it advances over those frames.
  kbefore init ioff
  ; 1 during an exact start's onset (below).
  konset init iexact
  kexact init iexact
  ; 1 once the stages between the envelope and the volume are set up (below).
  kstagesReady init 0
  ; A steady period whose gains hold still (no decay, the same volume and pan as the last period)
  ; plays on kfastHeld (the voice's serial, -1 otherwise): the frames as they are, scaled by the
  ; held gains, with no gain ramps and none of the checks a steady period can skip. (It, the
  ; steady mark kfastSerial, kadv and kgain need no init step: the first period, never
  ; a steady one, writes each before anything reads it.)
  ; 1 until the first read has worked out the derived values.
  kstale init 1
  ; The track's words and the LFOs' shares as k-variables, named here (the periods never run
  ; these lines: a variable must be written before the code that reads it, and the row reads
  ; below write their outputs only as arguments). So are the gains the ramps were last given
  ; (kgLFed, kgRFed), which no period reads before one that took the same path wrote them.
  kgoto trackWords
  kgLFed = 0
  kgRFed = 0
  kvolDb = 0
  ks3Ch = 0
  kpanCh = 0
  kpitchCh = 0
  kdriveCh = 0
  ks1Ch = 0
  ks2Ch = 0
  kdecayCh = 0
  kdjCh = 0
  kresoCh = 0
  kcrushCh = 0
  kdriveMode = 0
  kattCh = 0
  kbf = 0
  kbg = 0
  kbq = 0
  klf = 0
  klg = 0
  klq = 0
  kpf = 0
  kpg = 0
  kpq = 0
  khf = 0
  khg = 0
  khq = 0
  kqf = 0
  kqg = 0
  kqq = 0
  kmP = 0
  kmF = 0
  kmR = 0
  kmD = 0
  kmPan = 0
  kmDr = 0
  kmC = 0
  kmS1 = 0
  kmS2 = 0
  kmS3 = 0
  kmA = 0
trackWords:
  if kcount == 0 then
    ; The whole row of this track's words in one step (one init step at the note's start, where
    ; a read per word costs one each).
    vtabk itrack, giTrackValues, kvolDb, ks3Ch, kpanCh, kpitchCh, kdriveCh, ks1Ch, ks2Ch, \
          kdecayCh, kdjCh, kresoCh, kcrushCh, kdriveMode, kattCh, kbf, kbg, kbq, klf, klg, klq, \
          kpf, kpg, kpq, khf, khg, khq, kqf, kqg, kqq
    ; The LFOs' shares of this track's controls, the same way (0 while no LFO drives it).
    vtabk itrack, giModValues, kmP, kmF, kmR, kmD, kmPan, kmDr, kmC, kmS1, kmS2, kmS3, kmA
    ; What follows from these values alone is worked out again only when one of them changed
    ; (or at the first read). (A NaN never equals the value before it, so a NaN counts as a
    ; change at every read.)
    kchg changed kpitchCh, kdecayCh, kattCh, kdjCh, kcrushCh, kdriveCh, kpanCh, kvolDb, ks1Ch, ks2Ch, ks3Ch, kbg, klg, kpg, khg, kqg, kmP, kmF, kmR, kmD, kmPan, kmDr, kmC, kmS1, kmS2, kmS3, kmA
    ; The periods' code from here to each "perf" label needs no init step (its comparisons and
    ; jumps would only be worked out on the note's first values and thrown away), so the init
    ; pass jumps over it: a jump at init only, which the periods never take.
    igoto perfTimes
    if kchg + kstale == 0 kgoto derived
    kstale = 0
    ; A NaN anywhere makes the sum a NaN: only then is each value checked (a NaN takes the
    ; neutral value).
    ksum = kpitchCh + kdecayCh + kattCh + kdjCh + kcrushCh + kdriveCh + kpanCh + kvolDb + ks1Ch + ks2Ch + ks3Ch + kbg + klg + kpg + khg + kqg
    if ksum != ksum then
      kpitchCh = (kpitchCh == kpitchCh ? kpitchCh : 0)
      kdecayCh = (kdecayCh == kdecayCh ? kdecayCh : 1)
      kattCh = (kattCh == kattCh ? kattCh : 0)
      kdjCh = (kdjCh == kdjCh ? kdjCh : 0)
      kcrushCh = (kcrushCh == kcrushCh ? kcrushCh : 0)
      kdriveCh = (kdriveCh == kdriveCh ? kdriveCh : 0)
      kpanCh = (kpanCh == kpanCh ? kpanCh : 0)
      kvolDb = (kvolDb == kvolDb ? kvolDb : 0)
      ks1Ch = (ks1Ch == ks1Ch ? ks1Ch : 0)
      ks2Ch = (ks2Ch == ks2Ch ? ks2Ch : 0)
      ks3Ch = (ks3Ch == ks3Ch ? ks3Ch : 0)
      kbg = (kbg == kbg ? kbg : 0)
      klg = (klg == klg ? klg : 0)
      kpg = (kpg == kpg ? kpg : 0)
      khg = (khg == khg ? khg : 0)
      kqg = (kqg == kqg ? kqg : 0)
    endif
    ; Each control's track value (clamped) plus the LFOs' share, then each lock (0: none)
    ; replaces its track's value (below, so a note that locks nothing pays for no lock and a
    ; control the note does not lock costs no choice); the lock's field is read here, in the
    ; periods, as the read of a field at the note's start is an init step of its own. The locks'
    ; fields: p11 Pitch, p12 Filter, p13 Decay, p14 Crush, p15 Pan, p16 Volume, p17 Attack,
    ; p18 Reso, p19 Drive, p23..p25 Send 1..3.
    kpitchCh limit kpitchCh, -1, 1
    kpitchN limit kpitchCh + kmP, -2, 2
    kdecayCh limit kdecayCh, 0.05, 1
    kdecay limit kdecayCh + kmD, 0.05, 1
    kattCh limit kattCh, 0, 0.95
    kattack limit kattCh + kmA * 0.95, 0, 0.95
    kdjCh limit kdjCh, -1, 1
    kdj limit kdjCh + kmF, -1, 1
    kcrushCh limit kcrushCh, 0, 1
    kcrush limit kcrushCh + kmC, 0, 1
    kdriveCh limit kdriveCh, 0, 1
    kdrive limit kdriveCh + kmDr, 0, 1
    kpanCh limit kpanCh, -1, 1
    kpan limit kpanCh + kmPan, -1, 1
    kvolDb limit kvolDb, -120, 6
    ks1Ch limit ks1Ch, 0, 1
    ks2Ch limit ks2Ch, 0, 1
    ks3Ch limit ks3Ch, 0, 1
    ksend1 limit ks1Ch + kmS1, 0, 1
    ksend2 limit ks2Ch + kmS2, 0, 1
    ksend3 limit ks3Ch + kmS3, 0, 1
    ; The note's locks, only for a note that locks something (the largest lock field, as a size,
    ; is 0 for one that locks nothing).
    klocks maxabs p11, p12, p13, p14, p15, p17, p19, p23, p24, p25
    if klocks != 0 then
      klock = p11
      if klock != 0 then
        kpitchN limit limit(klock - 2, -1, 1) + kmP, -2, 2
      endif
      klock = p13
      if klock != 0 then
        kdecay limit klock - 2 + kmD, 0.05, 1
      endif
      klock = p17
      if klock != 0 then
        kattack limit klock - 2 + kmA * 0.95, 0, 0.95
      endif
      klock = p12
      if klock != 0 then
        kdj limit klock - 2 + kmF, -1, 1
      endif
      klock = p14
      if klock != 0 then
        kcrush limit klock - 2 + kmC, 0, 1
      endif
      klock = p19
      if klock != 0 then
        kdrive limit klock - 2 + kmDr, 0, 1
      endif
      klock = p15
      if klock != 0 then
        kpan limit klock - 2 + kmPan, -1, 1
      endif
      klock = p23
      if klock != 0 then
        ksend1 limit klock - 2 + kmS1, 0, 1
      endif
      klock = p24
      if klock != 0 then
        ksend2 limit klock - 2 + kmS2, 0, 1
      endif
      klock = p25
      if klock != 0 then
        ksend3 limit klock - 2 + kmS3, 0, 1
      endif
    endif
    krate = ibaseRate * semitone(kpitchN * 12)
    kdmul = 1
    if kdecay < 0.995 then
      kdmul = exp(giNegPeriod / (sr * (0.012 + kdecay * kdecay * 1.4)))
    endif
    kdjAbs = abs(kdj)
    ; Whether the filter, drive or crush works: above 0 when one does (with the EQ and the
    ; analyser, read below, whether the signal takes the stages between the envelope and the
    ; volume). (x - y > 0 exactly when x > y.)
    kstagesWork = max(kdjAbs - 0.005, kdrive - 0.001, kcrush - 0.001)
    if kstagesWork > 0 then
      if kdjAbs > 0.005 then
        ; DJ filter: below 0 a low-pass closing from 20 kHz to 55 Hz, above 0 a high-pass
        ; opening from 20 Hz to 10 kHz.
        kfcTo = (kdj < 0 ? 20000 * 2 ^ (kdj * 8.5) : 20 * 2 ^ (kdj * 9))
        kmode = (kdj < 0 ? 0 : 1)
      endif
      if kcrush > 0.001 then
        kq2 = 2 ^ (15 - kcrush * 12)
        kfold = 1 + kcrush * kcrush * 24
      endif
    endif
    ; The EQ: the five gains say whether any band works (all five at 0, the usual case, at once).
    keqWant = 0
    if maxabs(kbg, klg, kpg, khg, kqg) != 0 then
      kbg limit kbg, -12, 12
      klg limit klg, -12, 12
      kpg limit kpg, -12, 12
      khg limit khg, -12, 12
      kqg limit kqg, -12, 12
      kbgAbs = abs(kbg)
      klgAbs = abs(klg)
      kpgAbs = abs(kpg)
      khgAbs = abs(khg)
      kqgAbs = abs(kqg)
      ; (Their gains are worked out only while a band works.)
      keqWant = (kbgAbs > 0.01 || klgAbs > 0.01 || kpgAbs > 0.01 || khgAbs > 0.01 || kqgAbs > 0.01 ? 1 : 0)
      if keqWant == 1 then
        kbA = ampdb(kbg)
        klA = ampdb(klg)
        kpA = ampdb(kpg)
        khA = ampdb(khg)
        kqA = ampdb(kqg)
      endif
    endif
    ; The volume's gain and the equal-power pan (unity in the centre).
    if klockGain < 0 then
      kvolGain = ampdb(kvolDb) * ivel
      if kvolDb <= -119.5 then
        kvolGain = 0
      endif
    endif
    kpanAngle = (kpan + 1) * $M_PI / 4
    kpanL = cos(kpanAngle) * 1.4142135623730951
    kpanR = sin(kpanAngle) * 1.4142135623730951
    ; The advance per period, where a one-shot's end fade begins, how long the attack lasts and
    ; whether any send is open: what the periods between two reads need of these.
    kstep = krate * ksmps
    kfadeFrom = ilen - (krate * giFadeFrames + 1)
    kattLen limit kattack * idur, 0.001, 1e300
    ksendAny = ksend1 + ksend2 + ksend3
derived:
    ; Resonance and the drive's character matter only while their stage works.
    if kstagesWork <= 0 kgoto stagesSet
    if kdjAbs > 0.005 then
      kresoCh = (kresoCh == kresoCh ? limit(kresoCh, 0, 1) : 0)
      kreso limit kresoCh + kmR, 0, 1
      klock = p18
      if klock != 0 then
        kreso limit klock - 2 + kmR, 0, 1
      endif
      kq = 0.707 + kreso * kreso * 11
    endif
    if kdrive > 0.001 then
      kdriveMode = (kdriveMode == kdriveMode ? limit(kdriveMode, 0, 2) : 0)
      kdriveMode = round(kdriveMode)
      kg = ampdb(kdrive * 30)
      kwet limit kdrive * 5, 0, 1
      kmakeup = ampdb(-kdrive * 6)
      if kdriveMode < 0.5 then
        kn = 1 / tanh(kg)
        kdtone = 12000 - kdrive * 6000
      elseif kdriveMode < 1.5 then
        ; A fixed bias before the curve bends the two half-waves differently (even harmonics).
        kb = 0.35
        ktb = tanh(kb)
        kn = 1 / (1 + tanh(kb))
        kdtone = 14000 - kdrive * 5000
      endif
    endif
stagesSet:
    ktap = gkEqTap
    ; Only while a band works are the bypass read and the frequencies and widths checked.
    keq = 0
    if keqWant == 1 then
      kbypass = gkEqBypass
      keq = (kbypass == itrack ? 0 : 1)
      if keq == 1 then
        kbf = (kbf == kbf ? limit(kbf, 40, 16000) : 1000)
        kbq = (kbq == kbq ? limit(kbq, 0.5, 8) : 2)
        klf = (klf == klf ? limit(klf, 40, 16000) : 100)
        klq = (klq == klq ? limit(klq, 0.5, 8) : 0.71)
        kpf = (kpf == kpf ? limit(kpf, 40, 16000) : 250)
        kpq = (kpq == kpq ? limit(kpq, 0.5, 8) : 2)
        khf = (khf == khf ? limit(khf, 40, 16000) : 8000)
        khq = (khq == khq ? limit(khq, 0.5, 8) : 0.71)
        kqf = (kqf == kqf ? limit(kqf, 40, 16000) : 3500)
        kqq = (kqq == kqq ? limit(kqq, 0.5, 8) : 2)
      endif
    endif
    kadv = kstep
    ; Whole frames from here to the next read: the position and its advance are whole, so the
    ; interpolating read would only ever return the frames themselves.
    kwhole = 0
    if kstep == ksmps && frac(kpos) == 0 then
      kwhole = 1
    endif
    ; Whether any stage between the envelope and the volume works (or the analyser listens):
    ; without one, the envelope rides on the volume's gain and the signal is scaled once.
    kproc = 0
    if kstagesWork > 0 || keq == 1 || ktap == itrack then
      kproc = 1
    endif
    ; Steady: the attack (and an exact start's onset) is over, no end fade, release, choke or
    ; switch of paths is near (nor was one in the last period, whose gains the switch held). The periods from this read to the next then run only the signal
    ; path (a choke still ends them at once, because a steady period compares the choke mark with
    ; kfastSerial, the voice's serial).
    kfastSerial = -1
perfTimes:
    ktNow timeinsts
    ; A voice released early (see instr 1) is never steady: its release gain must keep falling.
    kreleased release
    igoto perfCounted
    ; (Tested a pair at a time after the onset, alone first: a note's first periods stop there.)
    if konset == 0 then
      if kprocWas == kproc && kprocPrev == kproc then
        if kchokeGain == 1 && kendFade == 1 then
          if kreleased == 0 && ktNow >= kattLen then
            if ktNow <= ifastEnd then
              kfastSerial = iserial
              kgain = kvolGain
              ; (A one-shot's end fade near: ioneShot is 0 for a loop.)
              if (kpos + giReadEvery * kstep - kfadeFrom) * ioneShot > 0 then
                kfastSerial = -1
              endif
            endif
          endif
        endif
      endif
    endif
    ; Held gains: steady, no decay and no stage between the envelope and the volume, with the
    ; gains the ramps were last given (a change of volume or pan still ramps, in this period).
    kfastHeld = -1
    if kfastSerial >= 0 then
      if kproc == 0 && kdmul == 1 then
        kgLHeld = kdecEnv * kgain * kpanL
        kgRHeld = kdecEnv * kgain * kpanR
        kfastHeld = (kgLHeld == kgLFed && kgRHeld == kgRFed ? kfastSerial : -1)
      endif
    endif
    kcount = giReadEvery
perfCounted:
  endif
  kcount -= 1
  knoteAt += ksmps
  igoto perfTime

  ; --- the envelope (attack as a share of the note, never under 1 ms, then an exponential decay;
  ; decay 1 holds the sample as it is), a one-shot's end, the note's release and a choke's 5 ms
  ; fade: all of it constant or a plain decay in a steady period ------------------------------
  kdecEnv *= kdmul
  kchoke = giChokedUpTo[kinstr]
  if kchoke < kfastSerial kgoto steady
  kprocPrev = kprocWas
  if kprocWas == -2 then
    kprocPrev = 1 - kproc
  endif
  kprocWas = kproc
  kadv = kstep - kbefore * krate
  kbefore = 0
perfTime:
  kt timeinsts
  igoto perfRelease
  ; A one-shot fades over its last 2 ms (at the pitched rate) and stops at the region's end;
  ; with exact starts the fade is drawn frame by frame (below). (iendByPeriod is 0 for a loop
  ; and with exact starts, and a loop's iendAt is out of reach.)
  if (kpos - kfadeFrom) * iendByPeriod > 0 then
    kendFade limit (ilen - kpos) / (krate * giFadeFrames + 1), 0, 1
  endif
  if kpos + kadv >= iendAt then
    turnoff
  endif
  ; (With exact starts the attack is drawn below: 1 here.)
  katt limit kt / kattLen + iexact, 0, 1
  kenv = katt * kdecEnv * kendFade
  if kchoke >= iserial then
    if kexact == 1 then
      ; The fade is drawn frame by frame from the choking note's own frame (below); the voice
      ; ends with the period in which it reaches silence.
      if kchokeAt < 0 then
        kchokeAt = giChokeFrame[kinstr] - istartFrame
      endif
      if kt * sr - ioff >= kchokeAt + giChokeFrames then
        turnoff
      endif
    else
      kchokeGain = kchokeGain - giChokeStep
      if kchokeGain <= 0 then
        kchokeGain = 0
        turnoff
      endif
    endif
  endif
perfRelease:
  krel linsegr 1, 1, 1, 0.005, 0
  kgain = kvolGain * krel * kchokeGain
  kgoto play
steady:
  kenv = kdecEnv

  ; --- playback: the read position advances at the pitched rate --------------------------------
  ; The position counts frames from the region's first (its last when reversed); a reversed
  ; one-shot reads at minus the position, so one clamp and the table read's own offset place it
  ; in the region. A steady period of a one-shot stays inside the region without the clamp.
  ; The ramp between two periods' positions reaches the new one on the period's last frame, one
  ; frame's advance (krate) past the frame that frame plays: each read steps back by that much,
  ; so a note's first frame plays its region's first frame, not the one after it.
play:
  kpos += kadv
  if ipath == 0 then
    aoff interp kpos
    aoff = aoff - krate
    if kchoke < kfastSerial kgoto placed
    aoff limit aoff, 0, ilen - 1
  elseif ipath == 1 then
    aoff interp -kpos
    aoff = aoff + krate
    if kchoke < kfastSerial kgoto placed
    aoff limit aoff, 1 - ilen, 0
  else
    aoff interp kpos
    aoff = aoff - krate
    aoff wrap aoff, 0, ilen
    if irev != 0 then
      aoff = -aoff
    endif
    ; Between the last frame and the first, the read never reaches past the table.
    aoff limit aoff, -ifirst, iframes - 1 - ifirst
  endif
placed:

  ; Linear interpolation between frames: of each channel's half of a table the program fills, or
  ; of the interleaved frames of a table read from a sound file.
  if iplanar == 1 then
    if kwhole == 1 then
      aL table aoff, itab, 0, ifirst
      aR table aoff, itab, 0, ifirst + iframes
    else
      aL tablei aoff, itab, 0, ifirst
      aR tablei aoff, itab, 0, ifirst + iframes
    endif
  else
    ; The frame after the last is never weighed (the position never passes the last frame, so
    ; its weight is 0 there), and the table read keeps every index inside the table.
    aframePos = ifirst + aoff
    if kwhole == 1 then
      aidx = aframePos * ichn
      aL table aidx, itab
      if ichn >= 2 then
        aR table aidx, itab, 0, 1
      else
        aR = aL
      endif
      kgoto read
    endif
    aframe = floor(aframePos)
    afrac = aframePos - aframe
    aidx = aframe * ichn
    aL0 table aidx, itab
    aL1 table aidx, itab, 0, ichn
    aL = aL0 + (aL1 - aL0) * afrac
    if ichn >= 2 then
      aR0 table aidx, itab, 0, 1
      aR1 table aidx, itab, 0, ichn + 1
      aR = aR0 + (aR1 - aR0) * afrac
    else
      aR = aL
    endif
  endif
read:
  if kchoke < kfastHeld kgoto held

  ; With exact starts the onset is drawn frame by frame from the note's own first frame, the way
  ; a live voice draws it in periods of 32 frames whatever the export's period: the attack's
  ; value at the end of each of those periods, joined by straight lines, times a rise over the
  ; first of them. The gains below then start flat. A note without attack that plays from its
  ; sample's first frame has no onset to draw: that frame is the hit's transient and sounds as
  ; it is. (A region that starts inside the sample, or plays it backwards, begins with a cut,
  ; which the rise declicks.) A one-shot's end fade is drawn frame by frame from the read
  ; position in the same way (each live period reaches the value of the position it began at),
  ; so a longer period cannot step over it.
  if iexact == 1 then
    igoto perfOnset
    if konset == 1 then
      ktrue = kt - ioffSeconds
      konset = 0
      ; (Both are 0 or above: only an attack of 0 and a first frame of 0 pass.)
      if kattack + ifirst == 0 kgoto onsetDrawn
      if ktrue - giPeriodSeconds < max(kattLen, giLiveStep) + giLiveStep then
        konset = 1
      endif
      kperLive = 32 / (sr * kattLen)
perfOnset:
      atrue interp ktrue
      igoto perfGains
      ; (Worked out step by step in a few named signals: each intermediate result of a signal
      ; expression is a buffer of its own, which a note's first period brings in from memory.)
      alive = atrue * giLiveRate
      abefore = ceil(alive)
      abefore = abefore - 1
      aatt0 = abefore * kperLive
      aatt0 limit aatt0, 0, 1
      aatt1 = abefore + 1
      aatt1 = aatt1 * kperLive
      aatt1 limit aatt1, 0, 1
      arise32 limit alive, 0, 1
      ; aon = (aatt0 + (aatt1 - aatt0) * (alive - abefore)) * arise32
      aon = aatt1 - aatt0
      alive = alive - abefore
      aon = aon * alive
      aon = aatt0 + aon
      aon = aon * arise32
      aL *= aon
      aR *= aon
    endif
onsetDrawn:
    if (kpos - kfadeFrom) * ioneShot > 0 then
      aend limit (ilen + 32 * krate - abs(aoff)) / (krate * giFadeFrames + 1), 0, 1
      aL *= aend
      aR *= aend
    endif
  endif

  ; The stages between the envelope and the volume are set up only when the note first takes
  ; them (most notes never do): a note's start skips their init steps, and the period that first
  ; takes them runs those steps then, so they start from the same state as at the note's start.
  ; (kproc and kstagesReady are each 0 or 1: only 1 and 0 pass.)
  if kproc > kstagesReady then
    kstagesReady = 1
    reinit stages
  endif

  ; Each path's gain ramps run only while the path is taken, so in the first period after a
  ; switch they would start from a stale value: that period holds the gains steady instead.
  if kproc == 0 then
    ; The envelope, volume and pan as one gain ramp per side. The voice's first period rises as
    ; the product of the two ramps it replaces.
    kenvGain = kenv * kgain
    kgL = kenvGain * kpanL
    kgR = kenvGain * kpanR
perfGains:
    agL interp kgL
    agR interp kgR
    igoto perfRise
    kgLFed = kgL
    kgRFed = kgR
    if kprocPrev == 0 kgoto scaled
    if kprocPrev == 1 then
      agL = kgL
      agR = kgR
    endif
    if kprocPrev < 0 then
      aOutL = aL * agL
      aOutR = aR * agR
perfRise:
      arise interp 1
      aOutL *= arise
      aOutR *= arise
      kgoto mixed
    endif
scaled:
    aOutL = aL * agL
    aOutR = aR * agR
  else
stages:
    istagesReady = i(kstagesReady)
    if istagesReady == 0 igoto perfStagesSet
    aenv interp kenv
    kgL = kgain * kpanL
    kgR = kgain * kpanR
    agL interp kgL
    agR interp kgR
    if kprocPrev == 0 then
      aenv = kenv
      agL = kgL
      agR = kgR
    endif
    aL *= aenv
    aR *= aenv
    if kdjAbs > 0.005 then
      ; The cut-off glides from one read's value to the next, but starts on its first one: a
      ; glide up from 0 Hz at every note would make the note's first milliseconds depend on how
      ; long the periods are. (These values were worked out in this period, at the read that
      ; set the stages up.)
      kfc portk kfcTo, 0.005, (i(kdjAbs) > 0.005 ? i(kfcTo) : 0)
      aL zdf_2pole aL, kfc, kq, kmode
      aR zdf_2pole aR, kfc, kq, kmode
    endif

    ; --- drive: Tape (soft, symmetric, darker), Tube (asymmetric, warm), Fuzz (clipped, buzzy) ---
    if kdrive > 0.001 then
      if kdriveMode < 0.5 then
        adL = tanh(aL * kg) * kn
        adR = tanh(aR * kg) * kn
        adL tone adL, kdtone
        adR tone adR, kdtone
      elseif kdriveMode < 1.5 then
        adL = (tanh(kg * aL + kb) - ktb) * kn
        adR = (tanh(kg * aR + kb) - ktb) * kn
        adL tone adL, kdtone
        adR tone adR, kdtone
      else
        adL limit aL * kg * 4, -1, 1
        adR limit aR * kg * 4, -1, 1
        adL = tanh(adL * 2) * 0.9
        adR = tanh(adR * 2) * 0.9
        adL tone adL, 7000
        adR tone adR, 7000
      endif
      aL = (aL + (adL - aL) * kwet) * kmakeup
      aR = (aR + (adR - aR) * kwet) * kmakeup
    endif

    ; --- crush: fewer bits and a lower sample rate --------------------------------------------
    if kcrush > 0.001 then
      aL fold aL, kfold
      aR fold aR, kfold
      aL = round(aL * kq2) / kq2
      aR = round(aR * kq2) / kq2
    endif

    ; --- five-band EQ: bell, low shelf, bell, high shelf, bell; a band at 0 dB costs nothing ---
    if keq == 1 then
      if kbgAbs > 0.01 then
        aL pareq aL, kbf, kbA, kbq, 0
        aR pareq aR, kbf, kbA, kbq, 0
      endif
      if klgAbs > 0.01 then
        aL pareq aL, klf, klA, klq, 1
        aR pareq aR, klf, klA, klq, 1
      endif
      if kpgAbs > 0.01 then
        aL pareq aL, kpf, kpA, kpq, 0
        aR pareq aR, kpf, kpA, kpq, 0
      endif
      if khgAbs > 0.01 then
        aL pareq aL, khf, khA, khq, 2
        aR pareq aR, khf, khA, khq, 2
      endif
      if kqgAbs > 0.01 then
        aL pareq aL, kqf, kqA, kqq, 0
        aR pareq aR, kqf, kqA, kqq, 0
      endif
    endif

    if ktap == itrack then
      gaTap += (aL + aR) * 0.5
    endif

    ; The pan folded into the gain.
    aOutL = aL * agL
    aOutR = aR * agR
perfStagesSet:
    rireturn
  endif
mixed:
  igoto perfChokeFade
  ; With exact starts a choke fades the voice over 5 ms from the choking note's own frame.
  if kchokeAt >= 0 then
    ; The frames since the note's first, as in the period: the first plays from the note's own.
perfChokeFade:
    aframe tablera giFrames, 0, 0
    igoto perfEnd
    ; (knoteAt is 0 in the first period and a whole number of periods after it, so
    ; min(knoteAt, 1) takes ioff in every period but the first.)
    knoteFirst = knoteAt - ioff * min(knoteAt, 1)
    ; achoke = limit(1 - (aframe + knoteFirst - kchokeAt + 1) / giChokeFrames, 0, 1), step by
    ; step in one signal (see the onset above).
    achoke = aframe + knoteFirst
    achoke = achoke - kchokeAt
    achoke = achoke + 1
    achoke = achoke / giChokeFrames
    achoke = 1 - achoke
    achoke limit achoke, 0, 1
    aOutL *= achoke
    aOutR *= achoke
  endif
  kgoto mix
held:
  aOutL = aL * kgLHeld
  aOutR = aR * kgRHeld
mix:

  gaDryL += aOutL
  gaDryR += aOutR
  ; (Each send's share goes through one named signal, asend: see the onset above.)
  if ksendAny > 0 then
    if ksend1 > 0 then
      asend = aOutL * ksend1
      gaSend1L += asend
      asend = aOutR * ksend1
      gaSend1R += asend
    endif
    if ksend2 > 0 then
      asend = aOutL * ksend2
      gaSend2L += asend
      asend = aOutR * ksend2
      gaSend2R += asend
    endif
    if ksend3 > 0 then
      asend = aOutL * ksend3
      gaSend3L += asend
      asend = aOutR * ksend3
      gaSend3R += asend
    endif
  endif
perfEnd:
done:
endin

; ---------------------------------------------------------------------------------------------
; Control stage: the tempo every bus times itself by. (The program builds the voices' instances
; and plays their first silent notes before the first period it hears.)
instr 20
  ktempo chnget "tempo"
  if ktempo != ktempo then
    ktempo = 120
  endif
  gkTempo limit ktempo, 20, 400
endin

; ---------------------------------------------------------------------------------------------
; LFOs. The position in beats comes from the host transport while it plays (lfoLive 1), with
; the loop's wraps added so the LFO runs on across the loop's end, and from the engine's own
; time otherwise (stopped, or in exports where lfoLive is 0 and score time is the clock).
; p-fields: none. Each LFO adds shape x depth to its track's target; the voices clamp the sum.
opcode Lfo, 0, ik
  ilfo, kbeat xin
  Sshape sprintf "lfoShape%d", ilfo
  Srate sprintf "lfoRate%d", ilfo
  Sdepth sprintf "lfoDepth%d", ilfo
  Strack sprintf "lfoTrack%d", ilfo
  Starget sprintf "lfoTarget%d", ilfo
  kshape chnget Sshape
  kshape = (kshape == kshape ? limit(kshape, 0, 4) : 0)
  kperiod chnget Srate
  kperiod = (kperiod == kperiod ? limit(kperiod, 0.25, 32) : 1)
  kdepth chnget Sdepth
  kdepth = (kdepth == kdepth ? limit(kdepth, 0, 1) : 0)
  ktrack chnget Strack
  ktrack = (ktrack == ktrack ? limit(ktrack, 0, 12) : 0)
  ktarget chnget Starget
  ktarget = (ktarget == ktarget ? limit(ktarget, 0, 10) : 0)
  kshape = round(kshape)
  kcycles = kbeat / kperiod
  kcycle = floor(kcycles)
  kph = kcycles - kcycle
  krand init 0
  klastCycle init -1
  if kcycle != klastCycle then
    krand random -1, 1
    klastCycle = kcycle
  endif
  if kshape == 0 then
    kv = sin(2 * $M_PI * kph)
  elseif kshape == 1 then
    kv = 1 - 4 * abs(kph - 0.5)
  elseif kshape == 2 then
    kv = 2 * kph - 1
  elseif kshape == 3 then
    kv = (kph < 0.5 ? 1 : -1)
  else
    kv = krand
  endif
  ; Square and random steps are softened over 3 ms so they do not click.
  kv portk kv, 0.003
  ktrack = round(ktrack)
  ktarget = round(ktarget)
  if ktrack >= 1 then
    kat = ktrack * 11 + ktarget
    kmod tab kat, giModValues
    tabw kmod + kv * kdepth, kat, giModValues
  endif
  gkLfoTo[ilfo - 1][0] = ktrack
  gkLfoTo[ilfo - 1][1] = ktarget
endop

instr 99
  ; An LFO at depth 0 or without a track adds nothing: it does not run. Which LFOs run is read
  ; every 128 frames (2.9 ms), like the voices' controls.
  kread init 0
  kany init 0
  ; 1 while some LFO added its value last period (which must be cleared).
  kranLast init 1
  kwraps init 0
  klastIn init 0
  if kread == 0 then
    kt1 chnget "lfoTrack1"
    kt2 chnget "lfoTrack2"
    kt3 chnget "lfoTrack3"
    kt4 chnget "lfoTrack4"
    kt5 chnget "lfoTrack5"
    kt6 chnget "lfoTrack6"
    kt7 chnget "lfoTrack7"
    kt8 chnget "lfoTrack8"
    kread = giReadEvery
    ; A track number rounds to 1 or more from 0.5 up (a NaN runs nothing). With no LFO on a
    ; track (a new project's state), nothing more is read.
    kany = 0
    if max(kt1, kt2, kt3, kt4, kt5, kt6, kt7, kt8) < 0.5 kgoto counted
    kd1 chnget "lfoDepth1"
    kd2 chnget "lfoDepth2"
    kd3 chnget "lfoDepth3"
    kd4 chnget "lfoDepth4"
    kd5 chnget "lfoDepth5"
    kd6 chnget "lfoDepth6"
    kd7 chnget "lfoDepth7"
    kd8 chnget "lfoDepth8"
    kon1 = (kd1 > 0 && kt1 >= 0.5 ? 1 : 0)
    kon2 = (kd2 > 0 && kt2 >= 0.5 ? 1 : 0)
    kon3 = (kd3 > 0 && kt3 >= 0.5 ? 1 : 0)
    kon4 = (kd4 > 0 && kt4 >= 0.5 ? 1 : 0)
    kon5 = (kd5 > 0 && kt5 >= 0.5 ? 1 : 0)
    kon6 = (kd6 > 0 && kt6 >= 0.5 ? 1 : 0)
    kon7 = (kd7 > 0 && kt7 >= 0.5 ? 1 : 0)
    kon8 = (kd8 > 0 && kt8 >= 0.5 ? 1 : 0)
    kany = kon1 + kon2 + kon3 + kon4 + kon5 + kon6 + kon7 + kon8
  endif
counted:
  kread -= 1
  ; With no LFO running and none to clear, only the transport's loop wraps are followed, at the
  ; reads' rate (a wrap is a jump back by half a loop, which 2.9 ms cannot hide).
  if kany + kranLast != 0 kgoto active
  if kread != giReadEvery - 1 kgoto done
active:
  klive chnget "lfoLive"
  kbeatIn chnget "lfoBeat"
  kpattern chnget "lfoPatternBeats"
  kbeatIn = (kbeatIn == kbeatIn ? limit(kbeatIn, 0, 100000) : 0)
  kpattern = (kpattern == kpattern ? limit(kpattern, 0, 100000) : 0)
  kown timeinsts
  if klive == 1 then
    ; A jump back by more than half the loop is the loop wrapping round.
    if kbeatIn < klastIn - kpattern * 0.5 && kpattern > 0 then
      kwraps += kpattern
    endif
    klastIn = kbeatIn
    kbeat = kbeatIn + kwraps
  else
    kbeat = kown * gkTempo / 60
  endif
  if kany + kranLast == 0 kgoto done

  ; Clear what the LFOs added last period (nothing when none ran), then add every LFO's
  ; contribution anew.
  if kranLast == 1 then
    ki = 0
    while ki < 8 do
      tabw 0, gkLfoTo[ki][0] * 11 + gkLfoTo[ki][1], giModValues
      ki += 1
    od
  endif
  kranLast = (kany > 0 ? 1 : 0)
  if kany == 0 kgoto done
  if kon1 == 1 then
    Lfo 1, kbeat
  endif
  if kon2 == 1 then
    Lfo 2, kbeat
  endif
  if kon3 == 1 then
    Lfo 3, kbeat
  endif
  if kon4 == 1 then
    Lfo 4, kbeat
  endif
  if kon5 == 1 then
    Lfo 5, kbeat
  endif
  if kon6 == 1 then
    Lfo 6, kbeat
  endif
  if kon7 == 1 then
    Lfo 7, kbeat
  endif
  if kon8 == 1 then
    Lfo 8, kbeat
  endif
done:
endin

; Dry bus into the mix.
instr 100
  gaMixL += gaDryL
  gaMixR += gaDryR
endin

; ---------------------------------------------------------------------------------------------
; A reverb into OUTL, OUTR with the feedback per pass FB (0.35..0.99) and the loop cut-off FCO: an
; eight-line feedback network voiced on the one the four reverbs (Room, Reverb, Gated, Ducked
; reverb) were first built on (its decay time, brightness, level and build-up measured on impulse
; responses stay within 10 %, at about half its cost). Lines of 44..94 ms (mutually prime lengths
; at 44.1 kHz); the left input feeds the odd lines, which make the left output, the right input
; the even ones, so a first echo stays on its side. Each pass: a one-pole low-pass per line, then every line takes a quarter of the sum
; of all lines minus one other line (an orthogonal mix, so only FB and the low-pass take energy
; out), input added, all times FB; INGAIN scales both inputs. The low-pass sits at 0.8 times FCO: the old network's
; modulated, interpolated reads took that much more top off each pass. Each line reads the
; previous period's writes, so its delay opcode holds one period less than the line: every line
; is far longer than any period. Nothing in it moves on its own clock, so a bus that wakes gives
; exactly what one that never slept gives.
; The mix is worked out in weighted sums (ntrpol x, y, p gives (1 - p) x + p y for any p, in one
; loop over the period, where a - b * k takes two): with T the sum of all lines, G = FB and c =
; INGAIN, a line's write G (T / 4 + c IN) - G y is (1 + G) S - G y, where
; S = (G T / 4 + c G IN) / (1 + G) = (1 - b) A + b IN with b = c G / (1 + G) and
; A = T G / 4 / ((1 + G) (1 - b)).
#define FEEDBACK_NETWORK(OUTL'OUTR'INL'INR'FB'FCO'INGAIN) #
  kfnG = $FB.
  kfnCut = 0.8 * $FCO.
  kfnB = kfnG * $INGAIN. / (1 + kfnG)
  kfnA = 0.25 * kfnG / ((1 + kfnG) * (1 - kfnB))
  kfnP = -kfnG
  afnW1 init 0
  afnW2 init 0
  afnW3 init 0
  afnW4 init 0
  afnW5 init 0
  afnW6 init 0
  afnW7 init 0
  afnW8 init 0
  ; The lines are kept over a start rather than cleared (all six slots' in one period stalled
  ; it), except while the program's warm-up clears them. Until a line has been written since the
  ; start for as long as it delays, what it gives was written before the start and counts as the
  ; silence of a cleared line: frame n of the period is heard once the frames written before it
  ; reach the line's delay, n + kfnWritten >= L - ksmps for a line of L frames.
  ifnKeep = (chnget:i("sendclearlines") == 1 ? 0 : 1)
  afn1 delay afnW1, 2207 / 44100 - ksmps / sr, ifnKeep
  afn2 delay afnW2, 1949 / 44100 - ksmps / sr, ifnKeep
  afn3 delay afnW3, 2473 / 44100 - ksmps / sr, ifnKeep
  afn4 delay afnW4, 2803 / 44100 - ksmps / sr, ifnKeep
  afn5 delay afnW5, 3259 / 44100 - ksmps / sr, ifnKeep
  afn6 delay afnW6, 3557 / 44100 - ksmps / sr, ifnKeep
  afn7 delay afnW7, 3923 / 44100 - ksmps / sr, ifnKeep
  afn8 delay afnW8, 4153 / 44100 - ksmps / sr, ifnKeep
  kfnWritten init 0
  if kfnWritten < 4153 then
    afnHeard = gaFrameNumbers + kfnWritten + ksmps + 1
    afn1 *= limit(afnHeard - 2207, 0, 1)
    afn2 *= limit(afnHeard - 1949, 0, 1)
    afn3 *= limit(afnHeard - 2473, 0, 1)
    afn4 *= limit(afnHeard - 2803, 0, 1)
    afn5 *= limit(afnHeard - 3259, 0, 1)
    afn6 *= limit(afnHeard - 3557, 0, 1)
    afn7 *= limit(afnHeard - 3923, 0, 1)
    afn8 *= limit(afnHeard - 4153, 0, 1)
    kfnWritten += ksmps
  endif
  afn1 tone afn1, kfnCut
  afn2 tone afn2, kfnCut
  afn3 tone afn3, kfnCut
  afn4 tone afn4, kfnCut
  afn5 tone afn5, kfnCut
  afn6 tone afn6, kfnCut
  afn7 tone afn7, kfnCut
  afn8 tone afn8, kfnCut
  ; One sum opcode per side adds in the same order as a chain of additions, at less cost.
  $OUTL. sum afn1, afn3, afn5, afn7
  $OUTR. sum afn2, afn4, afn6, afn8
  afnA = ($OUTL. + $OUTR.) * kfnA
  afnL ntrpol afnA, $INL., kfnB
  afnR ntrpol afnA, $INR., kfnB
  afnW1 ntrpol afnL, afn8, kfnP
  afnW2 ntrpol afnR, afn7, kfnP
  afnW3 ntrpol afnL, afn6, kfnP
  afnW4 ntrpol afnR, afn5, kfnP
  afnW5 ntrpol afnL, afn4, kfnP
  afnW6 ntrpol afnR, afn3, kfnP
  afnW7 ntrpol afnL, afn2, kfnP
  afnW8 ntrpol afnR, afn1, kfnP
#

; The weights of the delay opcode's cubic at the time ATIME (seconds, frame by frame) for the
; channel C: adlIC the whole frames back (as a whole number), adlFC the fraction, adlWC, adlXC,
; adlYC and adlZC the newest to the oldest tap's weights; kdlIC the whole frames of the period's
; first frame and kdlSpreadC how far any other frame's differ (0: the same all period).
#define SEND_LINE_WEIGHTS(ATIME'C) #
  adlD$C. = $ATIME. * sr
  adlI$C. = floor(adlD$C.)
  adlF$C. = adlD$C. - adlI$C.
  adlZ$C. = (adlF$C. * adlF$C. - 1) * 0.1666666667
  adlY$C. = (adlF$C. + 1) * 0.5
  adlW$C. = adlY$C. - 1 - adlZ$C.
  adlThreeZ$C. = 3 * adlZ$C.
  adlX$C. = adlThreeZ$C. - adlF$C.
  adlY$C. = adlY$C. - adlThreeZ$C.
  kdlI$C. vaget 0, adlI$C.
  kdlSpread$C. max_k adlI$C. - kdlI$C., 1, 1
#

; The four taps of the channel C, newest first (adlTap0C .. adlTap3C: the frames d - 1 .. d + 2
; ago), from its line ILINE at the whole frames KI back, which every frame of the period shares
; when KSPREAD is 0, or at AI frame by frame otherwise. With a shared distance the newest tap's
; frames are copied from the line as a whole period (frame by frame only in the rare period that
; runs over the end of the ring) and the older taps are the newest delayed by one, two and three
; frames: while the distance holds from one period to the next, a period's taps follow on from
; the last period's. In any other period (the first at a distance, or the first since the effect
; started) they are read too.
#define SEND_LINE_TAPS(C'ILINE'KI'KSPREAD'AI) #
  kdlFollowsAt$C. init -1
  if $KSPREAD. == 0 then
    kdlAt$C. = kdlPos - $KI.
    kdlAt$C. = (kdlAt$C. < 0 ? kdlAt$C. + idlFrames : kdlAt$C.)
    ; (The block read takes its bounds at init as one period's frames, so it never makes its
    ; array at another size.)
    kdlFrom$C. init 0
    kdlTo$C. init ksmps
    if kdlAt$C. < idlFrames - ksmps then
      kdlFrom$C. = kdlAt$C. + 1
      kdlTo$C. = kdlFrom$C. + ksmps
      kdlNewest$C.[] tab2array $ILINE., kdlFrom$C., kdlTo$C.
      adlTap0$C. shiftout kdlNewest$C.
    else
      adlAt$C. = gaFrameNumbers + kdlAt$C.
      adlTap0$C. table adlAt$C., $ILINE., 0, 1, 1
    endif
    adlTap1$C. delay1 adlTap0$C.
    adlTap2$C. delay1 adlTap1$C.
    adlTap3$C. delay1 adlTap2$C.
    if kdlAt$C. != kdlFollowsAt$C. then
      adlAt$C. = gaFrameNumbers + kdlAt$C.
      adlTap1$C. table adlAt$C., $ILINE., 0, 0, 1
      adlTap2$C. table adlAt$C., $ILINE., 0, -1, 1
      adlTap3$C. table adlAt$C., $ILINE., 0, -2, 1
    endif
    kdlFollowsAt$C. = kdlAt$C. + ksmps
    kdlFollowsAt$C. = (kdlFollowsAt$C. >= idlFrames ? kdlFollowsAt$C. - idlFrames : kdlFollowsAt$C.)
  else
    adlAt$C. = gaFrameNumbers + kdlPos - $AI.
    adlTap0$C. table adlAt$C., $ILINE., 0, 1, 1
    adlTap1$C. table adlAt$C., $ILINE., 0, 0, 1
    adlTap2$C. table adlAt$C., $ILINE., 0, -1, 1
    adlTap3$C. table adlAt$C., $ILINE., 0, -2, 1
    kdlFollowsAt$C. = -1
  endif
#

; The lines of send slot SLOT (0..5, see giSendLines) into ILINEL, ILINER and their length in
; frames into IFRAMES. An offline render makes them here when the slot has none as long as its
; effect needs (the Reverse's length when LONG is 1, else a Delay's, half of it). The three frames
; before the slot's position are zeroed: a read that spans the start of the effect takes at most
; three frames from before it, as from a cleared line, and every older frame is masked until the
; effect has written it.
#define SEND_LINES_START(SLOT'ILINEL'ILINER'IFRAMES'LONG) #
  $IFRAMES. = ($LONG. == 1 ? giSendLineFrames : giSendLineFrames / 2)
  if giSendLines[2 * $SLOT.] == 0 igoto $ILINEL.Make
  if ftlen(giSendLines[2 * $SLOT.]) >= $IFRAMES. igoto $ILINEL.Made
$ILINEL.Make:
  $ILINEL. ftgen 0, 0, -$IFRAMES., -2, 0
  $ILINER. ftgen 0, 0, -$IFRAMES., -2, 0
  giSendLines[2 * $SLOT.] = $ILINEL.
  giSendLines[2 * $SLOT. + 1] = $ILINER.
$ILINEL.Made:
  $ILINEL. = giSendLines[2 * $SLOT.]
  $ILINER. = giSendLines[2 * $SLOT. + 1]
  $IFRAMES. = ftlen($ILINEL.)
  $ILINEL.At tab_i $SLOT., giSendLinePos
  tabw_i 0, ($ILINEL.At + $IFRAMES. - 1) % $IFRAMES., $ILINEL.
  tabw_i 0, ($ILINEL.At + $IFRAMES. - 2) % $IFRAMES., $ILINEL.
  tabw_i 0, ($ILINEL.At + $IFRAMES. - 3) % $IFRAMES., $ILINEL.
  tabw_i 0, ($ILINEL.At + $IFRAMES. - 1) % $IFRAMES., $ILINER.
  tabw_i 0, ($ILINEL.At + $IFRAMES. - 2) % $IFRAMES., $ILINER.
  tabw_i 0, ($ILINEL.At + $IFRAMES. - 3) % $IFRAMES., $ILINER.
#

; Writes a period of LEFT and RIGHT into the lines ILINEL and ILINER (IFRAMES long) from the
; slot's position KPOS on, and moves the position on: a copy of each period as a whole, but in the
; rare period that runs over the end of the ring, frame by frame through the writer that wraps.
; (The two arrays the periods pass through are made once, at a size of one period, by readers
; that never run in a period: an array set up at another size, or by init, is made again at
; every start of the effects.)
#define SEND_LINES_WRITE(LEFT'RIGHT'SLOT'ILINEL'ILINER'IFRAMES'KPOS) #
  ksendLinesNever init 0
  if ksendLinesNever == 1 then
    ksendLineFramesL[] tab2array $ILINEL., 0, ksmps
    ksendLineFramesR[] tab2array $ILINER., 0, ksmps
  endif
  if $KPOS. <= $IFRAMES. - ksmps then
    ksendLineFramesL shiftin $LEFT.
    ksendLineFramesR shiftin $RIGHT.
    copya2ftab ksendLineFramesL, $ILINEL., $KPOS.
    copya2ftab ksendLineFramesR, $ILINER., $KPOS.
  else
    asendLineAt = gaFrameNumbers + $KPOS.
    tablew $LEFT., asendLineAt, $ILINEL., 0, 0, 1
    tablew $RIGHT., asendLineAt, $ILINER., 0, 0, 1
  endif
  $KPOS. += ksmps
  $KPOS. = ($KPOS. >= $IFRAMES. ? $KPOS. - $IFRAMES. : $KPOS.)
  tabw $KPOS., $SLOT., giSendLinePos
#

; Send effects. One slot: effect type 0..15 (fixed until the slot is re-initialised) with its two
; engine values; the output is the effect's return only (no dry signal).
;   0 Room: p1 size, p2 brightness        1 Reverb: p1 feedback, p2 tone Hz
;   2 Delay: p1 feedback, p2 beats         3 Grit: p1 amount, p2 tone Hz
;   4 Tape echo: p1 feedback, p2 beats     5 Gated: p1 feedback, p2 gate seconds
;   6 Lo-fi: p1 amount, p2 tone Hz         7 Resonator: p1 Hz, p2 feedback per period
;   8 Chorus: p1 rate Hz, p2 depth         9 Flanger: p1 rate Hz, p2 feedback
;  10 Reverse: p1 feedback, p2 beats      11 Wider: p1 amount, p2 tone Hz
;  12 Ensemble: p1 depth, p2 tone Hz      13 Plate: p1 decay, p2 tone Hz
;  14 Ducked reverb: p1 feedback, p2 duck beats                15 Ring mod: p1 Hz, p2 mix
; The effect reads ainL, ainR, kp1 and kp2 (NaN-free) and writes OUTL, OUTR. Slot A of every bus
; writes it out in place, slot B calls it as SendFx (an opcode of our own costs a call and copies
; its inputs every period, which slot A, always running, is spared).
#define SEND_FX(OUTL'OUTR'TYPE'SLOT'TIME'KSTILL'KLAST) #
  if $TYPE. == 0 || $TYPE. == 1 || $TYPE. == 5 || $TYPE. == 14 then
    ; The four reverbs share one expansion of the network (its opcodes cost every engine start).
    if $TYPE. == 0 then
      ksize limit kp1, 0.1, 0.95
      kbright limit kp2, 0, 1
      ; Early reflections from a short multi-tap line, then a small diffuse tail. The line holds
      ; twice the mono sum and the taps weigh half, and the network takes its input's halving
      ; as its input gain: halving is exact, so this is the same sound in fewer operations.
      kscale = 0.35 + 0.65 * ksize
      amono = ainL + ainR
      abuf delayr 0.1
      ae1 deltapi 0.0113 * kscale
      ae2 deltapi 0.0171 * kscale
      ae3 deltapi 0.0239 * kscale
      ae4 deltapi 0.0317 * kscale
      ae5 deltapi 0.0433 * kscale
      ae6 deltapi 0.0587 * kscale
      delayw amono
      aeL = ae1 * 0.4 - ae3 * 0.275 + ae5 * 0.2
      aeR = ae2 * 0.375 + ae4 * 0.25 - ae6 * 0.175
      kcut = 2500 + 13000 * kbright
      aeL tone aeL, kcut
      aeR tone aeR, kcut
      anetInL = ainL + aeL
      anetInR = ainR + aeR
      knetIn = 0.5
      knetFb = 0.35 + 0.5 * ksize
    elseif $TYPE. == 5 then
      ; Gated reverb: a dense reverb whose tail is cut once the input has been quiet for the
      ; gate time.
      knetFb limit kp1, 0.7, 0.97
      kgate limit kp2, 0.05, 0.6
      kin max_k ainL + ainR, 1, 1
      ktimer init 0
      if kin > 0.03 then
        ktimer = kgate
      else
        ktimer = max(0, ktimer - ksmps / sr)
      endif
      kopen = (ktimer > 0 ? 1 : 0)
      kopen portk kopen, 0.006
      aopen interp kopen
      anetInL = ainL
      knetIn = 1
      anetInR = ainR
      kcut = 10000
    elseif $TYPE. == 1 then
      ; Reverb: a long hall after an 18 ms pre-delay. The halls (this one and the Ducked reverb)
      ; were voiced on a network whose tail darkened faster than this one's at the same tone: the
      ; tone maps to a lower loop cut-off, and the level lost there is made up (decay time,
      ; brightness and level measured on impulse responses against that network across both
      ; controls: within 3 % and 0.5 dB).
      knetFb limit kp1, 0.5, 0.99
      ktone limit kp2, 1000, 16000
      kcut bpf ktone, 1000, 750, 2000, 1575, 4000, 3250, 8000, 6000, 12000, 8250, 16000, 9375
      kwetDb bpf ktone, 1000, 1.9, 2000, 1.5, 4000, 1.1, 8000, 0.9, 12000, 0.75, 16000, 0.8
      kwet = 0.315 * ampdb(kwetDb)
      anetInL delay ainL, 0.018
      knetIn = 1
      anetInR delay ainR, 0.018
    else
      ; Ducked reverb: the tail ducks under the input and swells back over p2 beats.
      knetFb limit kp1, 0.5, 0.99
      kbeats limit kp2, 0.25, 4
      krelease = kbeats * 60 / gkTempo
      kin max_k ainL + ainR, 1, 1
      kduck init 0
      if kin > 0.03 then
        kduck = 1
      else
        kduck = max(0, kduck - ksmps / (sr * krelease))
      endif
      kg = 1 - 0.9 * kduck
      ; Undimmed from the start, as it stays while nothing comes in.
      kg portk kg, 0.004, 1
      ag interp kg, 0, 0, 1
      anetInL = ainL
      knetIn = 1
      anetInR = ainR
      ; Its tone of 8 kHz as a loop cut-off and a level measured as the Reverb's are.
      kcut = 7100
    endif
    $FEEDBACK_NETWORK(anetL'anetR'anetInL'anetInR'knetFb'kcut'knetIn)
    if $TYPE. == 0 then
      ; 0.6 aeL + 0.315 anetL, as a weighted sum.
      $OUTL. ntrpol aeL, anetL, 0.315 / 0.915
      $OUTR. ntrpol aeR, anetR, 0.315 / 0.915
      $OUTL. *= 0.915
      $OUTR. *= 0.915
    elseif $TYPE. == 5 then
      $OUTL. = anetL * aopen * 0.42
      $OUTR. = anetR * aopen * 0.42
    elseif $TYPE. == 1 then
      $OUTL. = anetL * kwet
      $OUTR. = anetR * kwet
    else
      $OUTL. = anetL * ag * 0.36
      $OUTR. = anetR * ag * 0.36
    endif

  elseif $TYPE. == 2 || $TYPE. == 4 then
    ; Delay (clean, filtered feedback) and Tape echo (wow and flutter, saturating, darker).
    ; TIME: the delay time, smoothed by the bus; KSTILL: that time while it holds still, else -1
    ; (see DELAY_TIME). A Delay whose time holds still works its taps' weights out once a period
    ; rather than frame by frame: the same values at a fraction of the cost.
    kfb limit kp1, 0, 0.95
    if $TYPE. == 4 then
      awow poscil 0.0012, 0.55
      aflut poscil 0.00025, 5.7
      atimeL = $TIME. + awow + aflut
      awow2 poscil 0.0012, 0.55, -1, 0.3
      atimeR = $TIME. + awow2 - aflut
    elseif $KSTILL. < 0 then
      atimeL = $TIME.
      atimeR = $TIME.
    endif
    ; The lines are not cleared when the effect starts again (clearing seconds of line in one
    ; period stalls it): until every frame a read can reach was written since the start
    ; (kdlWritten counts them), a read whose newest frame is older gives 0, as a cleared line
    ; would. A read that spans the start finds zeros before it (see SEND_LINES_START). A Delay
    ; whose time holds still decides for the whole period.
    kdlWritten init 0
    kdlMask = 0
    if kdlWritten < 132300 then
      if $TYPE. == 2 && $KSTILL. >= 0 then
        kdlMask = (floor($KSTILL. * sr) - 1 <= kdlWritten ? 0 : 1)
      else
        kdlMask = 1
      endif
    endif
    if kdlMask == 1 then
      ; A read at d whole frames of frame n takes frames d - 1 .. d + 2 ago: heard once
      ; d - 1 <= n + kdlWritten.
      adlRamp phasor sr / ksmps
      adlRamp = round(adlRamp * ksmps) + kdlWritten + 2
      if $TYPE. == 2 && $KSTILL. >= 0 then
        adlMaskL = limit(adlRamp - floor($KSTILL. * sr), 0, 1)
        adlMaskR = adlMaskL
      else
        adlMaskL limit adlRamp - floor(atimeL * sr), 0, 1
        adlMaskR limit adlRamp - floor(atimeR * sr), 0, 1
      endif
    endif
    $SEND_LINES_START($SLOT.'idlL'idlR'idlFrames'0)
    kdlPos tab $SLOT., giSendLinePos
    ; The taps are read as the delay opcode's cubic reads them (its weights, in its order of
    ; operations): at d whole frames and the fraction f back, the frames d - 1 .. d + 2 ago. A
    ; Delay whose time holds still has one set of weights for the period; otherwise each frame
    ; has its own (a Delay's two channels share them, a Tape echo's wow sets them apart).
    if $TYPE. == 2 && $KSTILL. >= 0 then
      kdlD = $KSTILL. * sr
      kdlIL = floor(kdlD)
      kdlF = kdlD - kdlIL
      kdlZ = (kdlF * kdlF - 1) * 0.16666666666667
      kdlY = (kdlF + 1) * 0.5
      kdlW = kdlY - 1 - kdlZ
      kdlX = 3 * kdlZ - kdlF
      kdlY = kdlY - 3 * kdlZ
      kdlIR = kdlIL
      kdlSpreadL = 0
      kdlSpreadR = 0
    else
      $SEND_LINE_WEIGHTS(atimeL'L)
      if $TYPE. == 4 then
        $SEND_LINE_WEIGHTS(atimeR'R)
      else
        kdlIR = kdlIL
        kdlSpreadR = kdlSpreadL
      endif
    endif
    $SEND_LINE_TAPS(L'idlL'kdlIL'kdlSpreadL'adlIL)
    if $TYPE. == 4 then
      $SEND_LINE_TAPS(R'idlR'kdlIR'kdlSpreadR'adlIR)
    else
      $SEND_LINE_TAPS(R'idlR'kdlIR'kdlSpreadR'adlIL)
    endif
    if $TYPE. == 2 && $KSTILL. >= 0 then
      $OUTL. = (kdlW * adlTap0L + kdlZ * adlTap3L + (kdlY * adlTap2L + kdlX * adlTap1L)) * kdlF + adlTap1L
      $OUTR. = (kdlW * adlTap0R + kdlZ * adlTap3R + (kdlY * adlTap2R + kdlX * adlTap1R)) * kdlF + adlTap1R
    elseif $TYPE. == 4 then
      $OUTL. = (adlWL * adlTap0L + adlZL * adlTap3L + (adlYL * adlTap2L + adlXL * adlTap1L)) * adlFL + adlTap1L
      $OUTR. = (adlWR * adlTap0R + adlZR * adlTap3R + (adlYR * adlTap2R + adlXR * adlTap1R)) * adlFR + adlTap1R
    else
      $OUTL. = (adlWL * adlTap0L + adlZL * adlTap3L + (adlYL * adlTap2L + adlXL * adlTap1L)) * adlFL + adlTap1L
      $OUTR. = (adlWL * adlTap0R + adlZL * adlTap3R + (adlYL * adlTap2R + adlXL * adlTap1R)) * adlFL + adlTap1R
    endif
    if kdlMask == 1 then
      $OUTL. *= adlMaskL
      $OUTR. *= adlMaskR
    endif
    afbL atone $OUTL., ($TYPE. == 4 ? 120 : 50)
    afbL tone afbL, ($TYPE. == 4 ? 4000 : 9000)
    if $TYPE. == 4 then
      afbL = tanh(afbL * 1.3) / 1.3
    endif
    adlInL = ainL + afbL * kfb
    if $KLAST. == 1 then
      adlInL = 0
    endif
    afbR atone $OUTR., ($TYPE. == 4 ? 120 : 50)
    afbR tone afbR, ($TYPE. == 4 ? 4000 : 9000)
    if $TYPE. == 4 then
      afbR = tanh(afbR * 1.3) / 1.3
    endif
    adlInR = ainR + afbR * kfb
    if $KLAST. == 1 then
      adlInR = 0
    endif
    $SEND_LINES_WRITE(adlInL'adlInR'$SLOT.'idlL'idlR'idlFrames'kdlPos)
    if kdlWritten < 132300 then
      kdlWritten += ksmps
    endif
    ; The taps are read straight into the output.
    if $TYPE. == 4 then
      $OUTL. tone $OUTL., 6000
      $OUTR. tone $OUTR., 6000
    endif

  elseif $TYPE. == 3 then
    kamt limit kp1, 0, 1
    ktone limit kp2, 1000, 16000
    kg = 1 + kamt * kamt * 40
    kn = 1 / tanh(kg)
    ahL atone ainL, 90
    ahR atone ainR, 90
    $OUTL. = (tanh(ahL * kg + 0.1 * kamt) - tanh(0.1 * kamt)) * kn * 0.6
    $OUTR. = (tanh(ahR * kg + 0.1 * kamt) - tanh(0.1 * kamt)) * kn * 0.6
    $OUTL. butlp $OUTL., ktone
    $OUTR. butlp $OUTR., ktone


  elseif $TYPE. == 6 then
    kamt limit kp1, 0, 1
    ktone limit kp2, 1000, 16000
    kq = 2 ^ (15 - kamt * 11)
    kfold = 1 + kamt * kamt * 11
    $OUTL. fold ainL, kfold
    $OUTR. fold ainR, kfold
    $OUTL. = round($OUTL. * kq) / kq
    $OUTR. = round($OUTR. * kq) / kq
    $OUTL. butlp $OUTL., ktone
    $OUTR. butlp $OUTR., ktone
    $OUTL. atone $OUTL., 150
    $OUTR. atone $OUTR., 150

  elseif $TYPE. == 7 then
    ; Resonator: a string tuned to p1 on the left and a fifth above on the right, both ringing
    ; for the same time (the feedback per period scales with the period).
    kfreq limit kp1, 20, 2000
    kfb limit kp2, 0, 0.9995
    kfb2 = kfb ^ (1 / 1.5)
    aexL atone ainL, 60
    aexR atone ainR, 60
    $OUTL. streson aexL * 0.25, kfreq, kfb
    $OUTR. streson aexR * 0.25, kfreq * 1.5, kfb2
    $OUTL. = tanh($OUTL.)
    $OUTR. = tanh($OUTR.)

  elseif $TYPE. == 8 then
    krate limit kp1, 0.1, 3
    kdepth limit kp2, 0, 1
    amodL poscil 1, krate
    amodR poscil 1, krate, -1, 0.25
    adelL = 12 + 6 * kdepth * amodL
    adelR = 12 + 6 * kdepth * amodR
    $OUTL. vdelay3 ainL, adelL, 40
    $OUTR. vdelay3 ainR, adelR, 40

  elseif $TYPE. == 9 then
    krate limit kp1, 0.05, 2
    kfb limit kp2, 0, 0.9
    amodL poscil 0.5, krate
    amodR poscil 0.5, krate, -1, 0.25
    afL flanger ainL, 0.0006 + 0.0045 * (0.5 + amodL), kfb, 0.02
    afR flanger ainR, 0.0006 + 0.0045 * (0.5 + amodR), kfb, 0.02
    $OUTL. = (ainL + afL) * 0.5
    $OUTR. = (ainR + afR) * 0.5

  elseif $TYPE. == 10 then
    ; Reverse: chunks of p2 beats played backwards through two overlapping read heads.
    kfb limit kp1, 0, 0.85
    kbeats limit kp2, 0.0625, 4
    klen limit kbeats * 60 / gkTempo, 0.05, 2.9
    aph phasor 1 / klen
    aph2 wrap aph + 0.5, 0, 1
    aw1 = sin($M_PI * aph) ^ 2
    aw2 = sin($M_PI * aph2) ^ 2
    ad1 = aph * 2 * klen
    ad2 = aph2 * 2 * klen
    ; Kept lines as the Delay's: a head's read at d whole frames of frame n takes frames d and
    ; d + 1 ago, heard once the newer was written since the start (n < d <= n + krvWritten),
    ; and its window weighs it 0 until then.
    krvWritten init 0
    if krvWritten < 264600 then
      arvN phasor sr / ksmps
      arvN = round(arvN * ksmps)
      arvD1 = floor(ad1 * sr)
      arvD2 = floor(ad2 * sr)
      aw1 *= limit(arvD1 - arvN, 0, 1) * limit(arvN + krvWritten + 1 - arvD1, 0, 1)
      aw2 *= limit(arvD2 - arvN, 0, 1) * limit(arvN + krvWritten + 1 - arvD2, 0, 1)
    endif
    $SEND_LINES_START($SLOT.'irvL'irvR'irvFrames'1)
    krvPos tab $SLOT., giSendLinePos
    ; Each head reads as the delay opcode's linear taps read: the frames d and d + 1 ago, the
    ; older weighed by the fraction of a frame.
    arvAt = gaFrameNumbers + krvPos
    arvT1 = ad1 * sr
    arvI1 = floor(arvT1)
    arvF1 = arvT1 - arvI1
    arvAt1 = arvAt - arvI1
    arvT2 = ad2 * sr
    arvI2 = floor(arvT2)
    arvF2 = arvT2 - arvI2
    arvAt2 = arvAt - arvI2
    ar1L table arvAt1, irvL, 0, 0, 1
    arvOlder table arvAt1, irvL, 0, -1, 1
    ar1L = ar1L + (arvOlder - ar1L) * arvF1
    ar2L table arvAt2, irvL, 0, 0, 1
    arvOlder table arvAt2, irvL, 0, -1, 1
    ar2L = ar2L + (arvOlder - ar2L) * arvF2
    $OUTL. = ar1L * aw1 + ar2L * aw2
    arvInL = ainL + $OUTL. * kfb
    if $KLAST. == 1 then
      arvInL = 0
    endif
    ar1R table arvAt1, irvR, 0, 0, 1
    arvOlder table arvAt1, irvR, 0, -1, 1
    ar1R = ar1R + (arvOlder - ar1R) * arvF1
    ar2R table arvAt2, irvR, 0, 0, 1
    arvOlder table arvAt2, irvR, 0, -1, 1
    ar2R = ar2R + (arvOlder - ar2R) * arvF2
    $OUTR. = ar1R * aw1 + ar2R * aw2
    arvInR = ainR + $OUTR. * kfb
    if $KLAST. == 1 then
      arvInR = 0
    endif
    $SEND_LINES_WRITE(arvInL'arvInR'$SLOT.'irvL'irvR'irvFrames'krvPos)
    if krvWritten < 264600 then
      krvWritten += ksmps
    endif

  elseif $TYPE. == 11 then
    ; Wider: more side, and highs of the middle decorrelated into the sides.
    kamt limit kp1, 0, 1
    ktone limit kp2, 1000, 16000
    amid = (ainL + ainR) * 0.5
    aside = (ainL - ainR) * 0.5
    ahaas delay amid, 0.011
    ahaas atone ahaas, 300
    $OUTL. = amid * (1 - kamt * 0.3) + aside * (1 + kamt) + ahaas * kamt
    $OUTR. = amid * (1 - kamt * 0.3) - aside * (1 + kamt) - ahaas * kamt
    $OUTL. butlp $OUTL., ktone
    $OUTR. butlp $OUTR., ktone

  elseif $TYPE. == 12 then
    ; Ensemble: three voices, each moved by a slow and a fast LFO a third of a turn apart.
    kdepth limit kp1, 0, 1
    ktone limit kp2, 1000, 16000
    amono = (ainL + ainR) * 0.5
    as1 poscil 1, 0.63
    as2 poscil 1, 0.63, -1, 0.333
    as3 poscil 1, 0.63, -1, 0.667
    af1 poscil 1, 5.9
    af2 poscil 1, 5.9, -1, 0.333
    af3 poscil 1, 5.9, -1, 0.667
    av1 vdelay3 amono, 11 + kdepth * (4 * as1 + 0.6 * af1), 30
    av2 vdelay3 amono, 11 + kdepth * (4 * as2 + 0.6 * af2), 30
    av3 vdelay3 amono, 11 + kdepth * (4 * as3 + 0.6 * af3), 30
    $OUTL. = av1 + av2 * 0.6
    $OUTR. = av3 + av2 * 0.6
    $OUTL. butlp $OUTL. * 0.8, ktone
    $OUTR. butlp $OUTR. * 0.8, ktone

  elseif $TYPE. == 13 then
    kdecay limit kp1, 0.3, 0.95
    ktone limit kp2, 1000, 16000
    kdamp = 1 - (ktone - 1000) / 15000
    ad1 alpass (ainL + ainR) * 0.5, 0.3, 0.0047
    ad1 alpass ad1, 0.2, 0.0036
    $OUTL., $OUTR. freeverb ainL * 0.5 + ad1 * 0.5, ainR * 0.5 + ad1 * 0.5, kdecay, kdamp
    $OUTL. *= 1.4
    $OUTR. *= 1.4

  else
    kfreq limit kp1, 20, 5000
    kmix limit kp2, 0, 1
    acar poscil 1, kfreq
    $OUTL. = ainL * (1 - kmix) + ainL * acar * kmix
    $OUTR. = ainR * (1 - kmix) + ainR * acar * kmix
  endif
#

opcode SendFx, aa, aaiikkakk
  ainL, ainR, itype, islot, kp1, kp2, atime, kstill, klast xin
  kp1 = (kp1 == kp1 ? kp1 : 0)
  kp2 = (kp2 == kp2 ? kp2 : 0)
  $SEND_FX(aL'aR'itype'islot'atime'kstill'klast)
  xout aL, aR
endop

; The delay time of a Delay or Tape echo slot (TYPE: its effect type; P2: its beats) into ATIME,
; glided over changes, and into KSTILL while it holds still (the same value as the last period's,
; so ATIME is that value in every frame), else -1. The bus runs it whether or not its effects run,
; so a bus that wakes echoes exactly when one that never slept would; it starts at its value
; rather than gliding up from 0. A Delay reads ATIME only while the time moves, so only then is
; it written: the glide's line last saw the value that held still, so it starts from there.
#define DELAY_TIME(ATIME'KTIME'KSTILL'KLAST'P2'TYPE) #
  if $TYPE. == 2 || $TYPE. == 4 then
    $KTIME. = ($P2. == $P2. ? $P2. : 0)
    $KTIME. limit limit($KTIME., 0.0625, 4) * 60 / gkTempo, 0.005, 2.9
    i$KTIME. = limit(limit(i($P2.) == i($P2.) ? i($P2.) : 0, 0.0625, 4) * 60 / i(gkTempo), 0.005, 2.9)
    $KTIME. portk $KTIME., 0.05, i$KTIME.
    $KLAST. init i$KTIME.
    $KSTILL. = ($KTIME. == $KLAST. ? $KTIME. : -1)
    $KLAST. = $KTIME.
    if $TYPE. == 4 || $KSTILL. < 0 then
      $ATIME. interp $KTIME., 0, 0, i$KTIME.
    endif
  endif
#

; Send buses 1..3. Slot A always runs; slot B (sendtypeb = type + 1, 0 off) runs in parallel on
; the bus input when sendkeepb is 1 (time effects: both returns are heard), and in series on
; slot A's return when it is 0 (the colouring effects Grit, Lo-fi and Ring mod shape slot A's
; sound). sendvol is slot A's (or the whole bus's) level, sendvolb slot B's. A change of either
; type starts that bus's effects afresh with a short fade-in, so no stale tail returns.
instr 201, 202, 203
  ibus = int(p1) - 200
  ; Slot A's index among the send slots (slot B's is one more), which picks the slot's lines.
  islotA = 2 * (ibus - 1)
  Stype sprintf "sendtype%d", ibus
  Sa sprintf "senda%d", ibus
  Sb sprintf "sendb%d", ibus
  StypeB sprintf "sendtypeb%d", ibus
  SaB sprintf "sendab%d", ibus
  SbB sprintf "sendbb%d", ibus
  Skeep sprintf "sendkeepb%d", ibus
  Slc sprintf "sendlc%d", ibus
  Shc sprintf "sendhc%d", ibus
  Svol sprintf "sendvol%d", ibus
  SvolB sprintf "sendvolb%d", ibus
  Srunning sprintf "sendrunning%d", ibus

  if ibus == 1 then
    ainL = gaSend1L
    ainR = gaSend1R
  elseif ibus == 2 then
    ainL = gaSend2L
    ainR = gaSend2R
  else
    ainL = gaSend3L
    ainR = gaSend3R
  endif

  ; The frame numbers of a period, which the effects' lines are written and read by: the same
  ; in every bus, filled in by each bus's first two periods (the first of an instance started
  ; inside a period holds only its later frames; the program starts the buses on a period's
  ; first frame).
  kframeNumbers init 0
  if kframeNumbers < 2 then
    gaFrameNumbers tablera giFrames, 0, 0
    kframeNumbers += 1
  endif

  ; The bus's controls, read every 128 frames (2.9 ms) like the voices' own, with the slot
  ; gains they give.
  kread init 0
  kswitching init 0
  ; 1 while the output follows kout: from the read that starts a switch to the period it ends in,
  ; and in the bus's first period, whose output rises from silence.
  kfading init 1
  if kread == 0 then
    krawTypeA chnget Stype
    krawTypeB chnget StypeB
    krawP1 chnget Sa
    krawP2 chnget Sb
    kp1B chnget SaB
    kp2B chnget SbB
    krawKeep chnget Skeep
    krawLc chnget Slc
    krawHc chnget Shc
    krawVol chnget Svol
    krawVolB chnget SvolB
    kkeepAwake chnget "sendawake"
    ; What follows from the values is worked out again only when one of them moved (a NaN
    ; counts as moved every time).
    kreadFirst init 1
    kmoved changed krawTypeA, krawTypeB, krawP1, krawP2, krawKeep, krawLc, krawHc, krawVol, krawVolB
    if kmoved == 1 || kreadFirst == 1 then
      kreadFirst = 0
      ktypeA = (krawTypeA == krawTypeA ? limit(krawTypeA, 0, 15) : 0)
      ktypeB = (krawTypeB == krawTypeB ? limit(krawTypeB, 0, 16) : 0)
      ktypeA = int(ktypeA)
      ktypeB = int(ktypeB)
      kp1 = (krawP1 == krawP1 ? krawP1 : 0)
      kp2 = (krawP2 == krawP2 ? krawP2 : 0)
      kkeep = (krawKeep == krawKeep ? limit(krawKeep, 0, 1) : 1)
      klc = (krawLc == krawLc ? limit(krawLc, 0, 1000) : 0)
      khc = (krawHc == krawHc ? limit(krawHc, 0, 20000) : 0)
      kvol = (krawVol == krawVol ? limit(krawVol, -120, 12) : 0)
      kvolB = (krawVolB == krawVolB ? limit(krawVolB, -120, 12) : 0)
      kgATo = ampdb(kvol) * (kvol <= -119.5 ? 0 : 1)
      kgBTo = ampdb(kvolB) * (kvolB <= -119.5 ? 0 : 1)
      ; A type change fades the bus out over 10 ms, then starts the new effects (fading them
      ; in). The types move only with the values, so they are compared only then.
      kchanged changed ktypeA, ktypeB
      if kchanged == 1 then
        kswitching = 1
        kfading = 1
      endif
    endif
    kread = giReadEvery
  endif
  kread -= 1

  kout init 1
  if kswitching == 1 then
    kout = kout - ksmps / (0.01 * sr)
    if kout <= 0 then
      kout = 1
      kswitching = 0
      reinit effects
    endif
  endif
  ; 1 in the effects' last period before a switch starts them again: their delay lines take
  ; zeros, which a later start of the same effect finds just before its first frame.
  klastPeriod = (kswitching == 1 && kout <= ksmps / (0.01 * sr) ? 1 : 0)
  if kfading == 1 then
    aout interp kout
  endif

  ; A bus sleeps (its effects and cuts do not run) from its start, and again from each start of
  ; its effects, until something reaches it: fresh effects given silence give silence, so they
  ; can wait. Once woken it runs while it sounds, and sleeps again when it has had no input and
  ; given no sound (under -120 dB) for longer than any of its effects remembers (6.5 s; the
  ; longest delay line holds 5.8 s). While it sounds, its input need not be measured.
  ; "sendawake" 1 keeps every bus running (a bus's cost measured against its sleep); each bus
  ; reports whether its effects ran in the last period on "sendrunning" + its number.
  klastOut init 0
  kquiet init 0
  kawake init 0
  kfresh init 1
  if kkeepAwake == 1 || (kfresh == 0 && (kswitching == 1 || klastOut > 1e-6)) kgoto busy
  kinL max_k ainL, 1, 1
  kinR max_k ainR, 1, 1
  if kinL > 0 || kinR > 0 then
    kfresh = 0
    kgoto busy
  endif
  kquiet += ksmps / sr
  kawake = (kfresh == 0 && kquiet < 6.5 ? 1 : 0)
  kgoto effects
busy:
  kquiet = 0
  kawake = 1
effects:
  itypeA chnget Stype
  itypeA = int(itypeA == itypeA ? limit(itypeA, 0, 15) : 0)
  itypeB chnget StypeB
  itypeB = int(itypeB == itypeB ? limit(itypeB, 0, 16) : 0)
  ; Started afresh (here at the start and at every switch, which faded the old sound out): asleep
  ; until input comes.
  kfresh init 1
  atimeA init 0
  atimeB init 0
  $DELAY_TIME(atimeA'ktimeA'kstillA'klastA'kp2'itypeA)
  $DELAY_TIME(atimeB'ktimeB'kstillB'klastB'kp2B'itypeB - 1)
  ; Slot A's effect, written out here (slot B calls it as SendFx), straight into the bus's
  ; output.
  if kawake == 1 then
    $SEND_FX(aL'aR'itypeA'islotA'atimeA'kstillA'klastPeriod)
  else
    aL = 0
    aR = 0
  endif
  ; A gain that has all but reached its target is taken as the target (a billionth off), so a
  ; still gain of 1 costs no multiplication.
  kgA portk kgATo, 0.005
  kgA = (abs(kgA - kgATo) < 1e-9 ? kgATo : kgA)
  kgB portk kgBTo, 0.005
  if itypeB >= 1 then
    if kkeep >= 0.5 then
      abInL = ainL
      abInR = ainR
    else
      abInL = aL * kgA
      abInR = aR * kgA
    endif
    if kawake == 1 then
      aBL, aBR SendFx abInL, abInR, itypeB - 1, islotA + 1, kp1B, kp2B, atimeB, kstillB, klastPeriod
    else
      aBL = 0
      aBR = 0
    endif
    if kkeep >= 0.5 then
      aL = aL * kgA + aBL * kgB
      aR = aR * kgA + aBR * kgB
    else
      aL = aBL * kgB
      aR = aBR * kgB
    endif
  elseif kgA != 1 then
    aL *= kgA
    aR *= kgA
  endif
  ; The effects' fade-in; once it has reached 1 for a whole period it is left out.
  kfadeHeld init 0
  if kfadeHeld == 1 kgoto faded
  kfadeIn linseg 0, 0.02, 1, 1, 1
  afade interp kfadeIn
  aL *= afade
  aR *= afade
  if kfadeIn == 1 then
    kfadeHeld = 1
  endif
faded:
  rireturn

  if kfading == 1 then
    if kawake == 1 then
      aL *= aout
      aR *= aout
    endif
    kfading = kswitching
  endif
  if kawake == 1 then
    if klc >= 20 then
      aL butterhp aL, klc
      aR butterhp aR, klc
    endif
    if khc >= 1000 then
      aL butterlp aL, khc
      aR butterlp aR, khc
    endif
    ; While it sounds well above the sleep's threshold, its peak is measured every 512 frames
    ; (11.6 ms) rather than every period: it sleeps that much later at most. Once a measure
    ; finds it near the threshold, every period is measured again.
    kmeasureIn init 0
    kmeasureIn -= 1
    if klastOut <= 1e-4 || kmeasureIn <= 0 then
      koutL max_k aL, 1, 1
      koutR max_k aR, 1, 1
      klastOut = max(koutL, koutR)
      kmeasureIn = giMeasureEvery
    endif
    gaMixL += aL
    gaMixR += aR
  else
    klastOut = 0
  endif
  ; Written when it changes: the channel keeps its value, and a write takes the channel's lock.
  kreported init -1
  if kawake != kreported then
    chnset kawake, Srunning
    kreported = kawake
  endif
endin

; ---------------------------------------------------------------------------------------------
; FX-lane effects on the mix. p3 one step (s), p4 run length in steps from this step, p5 1 for a
; continuation of the run, p6 preset 1..4, p7..p10 the preset's parameters, p11 Level in dB,
; p12 lead: the event arrives this long before its step, so the effect engages p12 after its
; start. An event comes for every step of a run: the first starts an instance for the whole
; run, and a continuation whose run an instance of the same type already covers ends at once.
; A continuation with nothing running (after a stop, a relocation or a loop wrap) starts the
; rest of the run. An instance fades in and out over 4 ms; a newer instance of its type, the
; run's end or 209 ends it.
;
; The common frame of every lane effect around its own processing (the macro's body computes
; awL, awR from gaMixL, gaMixR; kx, kprog, ksince, irunSecs and istep are in scope). It is written
; out in every effect rather than called: an opcode of our own costs a call in every period, even
; one that only works at init. Both macros take arguments: the preprocessor reads memory it
; never set while it expands a macro without any, so what it made of such a use depended on what
; the heap held before.
;
; At init: the step, the run length, the lead and the instance's serial, or a skip. FIRST is the
; number the lane effects' instruments are counted from: each type keeps its run in slot p1 - FIRST.
;
; Every period: kx, the 0..1 crossfade towards the effect; kprog, the run's progress 0..1;
; ksince, the time since the effect engaged; kdone, 1 once the instance may end.
#define FX_BEGIN(FIRST) #
  iidx = int(p1) - $FIRST.
  inargs pcount
  istep = (p3 == p3 ? limit(p3, 0.001, 10) : 0.125)
  irun = (p4 == p4 ? limit(int(p4), 1, 128) : 1)
  ilead = (inargs >= 12 && p12 == p12 ? limit(p12, 0, 0.1) : 0)
  ifxNow times
  ifxEnd = ifxNow + ilead + irun * istep
  iskip = 0
  if p5 >= 0.5 && giFxRunEnd[iidx] >= ifxEnd - istep * 0.5 then
    iskip = 1
    iserial = 0
  else
    giFxSerial = giFxSerial + 1
    iserial = giFxSerial
    giFxRunEnd[iidx] = ifxEnd
  endif
  if iskip == 1 then
    p3 = 0.001
    igoto fxend
  endif
  irunSecs = irun * istep
  p3 = ilead + irunSecs + 0.01
  ilevel = ampdb(p11 == p11 ? limit(p11, -40, 6) : 0)
  kfxT timeinsts
  kfxEngaged = (kfxT >= ilead ? 1 : 0)
  kfxWant = kfxEngaged
  if gkFxStoppedUpTo >= iserial || gkFxOwner[iidx] > iserial || kfxT >= ilead + irunSecs then
    kfxWant = 0
  endif
  if kfxWant == 1 && gkFxOwner[iidx] < iserial then
    gkFxOwner[iidx] = iserial
  endif
  kx init 0
  kx = (kfxWant == 1 ? min(1, kx + ksmps / (0.004 * sr)) : max(0, kx - ksmps / (0.004 * sr)))
  kdone = (kfxEngaged == 1 && kfxWant == 0 && kx <= 0 ? 1 : 0)
  kprog limit (kfxT - ilead) / irunSecs, 0, 1
  ksince = max(0, kfxT - ilead)
  if kdone == 1 then
    turnoff
  endif
#

; (Added in place: an instance that starts inside a period leaves the mix's frames before its
; own first frame as they are. An assignment of a new signal would write those frames as 0.)
#define FX_END(WETL'WETR) #
  ax interp kx
  gaMixL += ($WETL. * ilevel - gaMixL) * ax
  gaMixR += ($WETR. * ilevel - gaMixR) * ax
fxend:
#

; Repeat: p7 slice length in steps, p8 direction (0 forward, 1 reverse), p9 pitch (semitones),
; p10 end gain. The first slice after the step is heard as it is and recorded; then it repeats,
; transposed, with the gain moving to the end gain over the run.
instr 205
  $FX_BEGIN(200)
  if giRepeatL != 0 igoto repeatLinesMade
  giRepeatL ftgen 0, 0, giRepeatFrames, -2, 0
  giRepeatR ftgen 0, 0, giRepeatFrames, -2, 0
repeatLinesMade:
  islice = (p7 == p7 ? limit(p7, 0.05, 8) : 1) * istep
  islice limit islice, 0.003, 2.9
  islen = int(islice * sr)
  irev = (p8 >= 0.5 ? 1 : 0)
  iratio = semitone(p9 == p9 ? limit(p9, -12, 12) : 0)
  iendGain = (p10 == p10 ? limit(p10, 0, 1) : 1)
  ifade = min(0.0015 * sr, islen / 4)
  acount line 0, 1, sr
  asince = acount - ilead * sr
  ; Writes before the step land in index 0 and after the slice in index islen + 1.
  awi limit asince + 1, 0, islen + 1
  if ksince < islice + 0.002 then
    tablew gaMixL, awi, giRepeatL
    tablew gaMixR, awi, giRepeatR
  endif
  arel = asince - islen
  apos = arel * iratio
  apos wrap apos, 0, islen
  if irev == 1 then
    apos = islen - 1 - apos
  endif
  aw = limit(apos / ifade, 0, 1) * limit((islen - 1 - apos) / ifade, 0, 1)
  arL tablei apos + 1, giRepeatL
  arR tablei apos + 1, giRepeatR
  afirst limit -arel, 0, 1
  kgain = 1 + (iendGain - 1) * kprog
  again interp kgain
  awL = gaMixL * afirst + arL * aw * again * (1 - afirst)
  awR = gaMixR * afirst + arR * aw * again * (1 - afirst)
  $FX_END(awL'awR)
endin

; Tape stop: p7 length in steps, p8 curve, p9 mode (0 stop, 1 start). The mix runs through a
; delay whose read speed falls to 0 (or rises from 0), so pitch and level fall (or rise) together.
; The delay is read with four-point cubic interpolation from the instance's pair of lines (see
; giTapeLines).
instr 206
  $FX_BEGIN(200)
  ilenSecs = (p7 == p7 ? limit(p7, 1, 16) : 2) * istep
  ilenSecs limit ilenSecs, 0.01, 5.5
  icurve = 1 + 3 * (p8 == p8 ? limit(p8, 0, 1) : 0)
  istart = (p9 >= 0.5 ? 1 : 0)
  kx2 limit ksince / ilenSecs, 0, 1
  kspeed = (istart == 1 ? kx2 ^ icurve : (1 - kx2) ^ icurve)
  kdel init 0
  if ksince > 0 then
    kdel = min(5.8, kdel + (1 - kspeed) * ksmps / sr)
  endif
  adel interp kdel
  ; The lag never exceeds the length (past it the tape stands still and is silent), nor the time
  ; since the run started: the reads stay within the frames this run wrote.
  adel limit adel, 0, ilenSecs
  ipair = giTapeNext
  giTapeNext = 1 - giTapeNext
  if giTapeLines[2 * ipair] != 0 igoto tapeLinesMade
  ilineL ftgen 0, 0, -(giTapeRing + 1), -2, 0
  ilineR ftgen 0, 0, -(giTapeRing + 1), -2, 0
  giTapeLines[2 * ipair] = ilineL
  giTapeLines[2 * ipair + 1] = ilineR
tapeLinesMade:
  ilineL = giTapeLines[2 * ipair]
  ilineR = giTapeLines[2 * ipair + 1]
  ; Frame n of the run (0 the first) goes to index 1 + n mod ring.
  aframe line 0, 1, sr
  tablew gaMixL, 1 + aframe - floor(aframe / giTapeRing) * giTapeRing, ilineL
  tablew gaMixR, 1 + aframe - floor(aframe / giTapeRing) * giTapeRing, ilineR
  ; The read point lies between the taps at frames afirst + 1 and afirst + 2 of the run, at afrac;
  ; the lag in frames is worked out exactly as a variable delay in milliseconds would.
  apoint = adel * 1000 * -(sr * 0.001)
  abase = floor(apoint)
  afrac = apoint - abase
  afirst = aframe + abase - 1
  ; Each tap's index, or 0 for a frame before the run's first or after the current one.
  ai0 = limit(afirst + 1, 0, 1) * (1 + afirst - floor(afirst / giTapeRing) * giTapeRing)
  ai1 = limit(afirst + 2, 0, 1) * (2 + afirst - floor((afirst + 1) / giTapeRing) * giTapeRing)
  ai2 = limit(afirst + 3, 0, 1) * limit(-abase, 0, 1) * (3 + afirst - floor((afirst + 2) / giTapeRing) * giTapeRing)
  ai3 = limit(afirst + 4, 0, 1) * limit(-abase - 1, 0, 1) * (4 + afirst - floor((afirst + 3) / giTapeRing) * giTapeRing)
  ; The cubic's weights, in the order of operations the interpolation has always used.
  az = (afrac * afrac - 1) * 0.1666666667
  ahalf = (afrac + 1) * 0.5
  aw0 = ahalf - 1 - az
  aw1 = 3 * az - afrac
  aw2 = ahalf - 3 * az
  a0L table ai0, ilineL
  a1L table ai1, ilineL
  a2L table ai2, ilineL
  a3L table ai3, ilineL
  a0R table ai0, ilineR
  a1R table ai1, ilineR
  a2R table ai2, ilineR
  a3R table ai3, ilineR
  adL = (aw0 * a0L + aw1 * a1L + aw2 * a2L + az * a3L) * afrac + a1L
  adR = (aw0 * a0R + aw1 * a1R + aw2 * a2R + az * a3R) * afrac + a1R
  kcut = 150 + 17000 * kspeed
  adL tone adL, kcut
  adR tone adR, kcut
  kamp = kspeed ^ 0.4
  ; (From its first value, as the gains of the other effects: see Volume.)
  aamp interp kamp, 0, 1
  awL = adL * aamp
  awR = adR * aamp
  $FX_END(awL'awR)
endin

; Pitch: p7 start and p8 end (semitones) over the run, p9 mix. Two crossfaded read heads of a
; short delay, sliding at the rate that shifts the pitch.
instr 207
  $FX_BEGIN(200)
  ifrom = (p7 == p7 ? limit(p7, -12, 12) : 0)
  ito = (p8 == p8 ? limit(p8, -12, 12) : 0)
  imix = (p9 == p9 ? limit(p9, 0, 1) : 1)
  iwin = 0.05
  ksemi = ifrom + (ito - ifrom) * kprog
  kratio = semitone(ksemi)
  aph phasor (1 - kratio) / iwin
  aph2 wrap aph + 0.5, 0, 1
  aw1 = sin($M_PI * aph) ^ 2
  aw2 = 1 - aw1
  ad1L vdelay3 gaMixL, aph * iwin * 1000 + 1, iwin * 1000 + 5
  ad2L vdelay3 gaMixL, aph2 * iwin * 1000 + 1, iwin * 1000 + 5
  ad1R vdelay3 gaMixR, aph * iwin * 1000 + 1, iwin * 1000 + 5
  ad2R vdelay3 gaMixR, aph2 * iwin * 1000 + 1, iwin * 1000 + 5
  awL = gaMixL * (1 - imix) + (ad1L * aw1 + ad2L * aw2) * imix
  awR = gaMixR * (1 - imix) + (ad1R * aw1 + ad2R * aw2) * imix
  $FX_END(awL'awR)
endin

; Volume: p7 mode (0 fade, 1 cut), p8 from, p9 to, p10 point (share of the run).
instr 208
  $FX_BEGIN(200)
  ifrom = (p8 == p8 ? limit(p8, 0, 1) : 1)
  ito = (p9 == p9 ? limit(p9, 0, 1) : 1)
  ipoint = (p10 == p10 ? limit(p10, 0, 1) : 0.5)
  if p7 < 0.5 then
    kg = ifrom + (ito - ifrom) * kprog
  else
    kg = (kprog < ipoint ? ifrom : ito)
  endif
  ; Glided from the gain the run starts at (see the Filter's cut-off), and from there in the first
  ; period too: a ramp up from 0 would dip the mix when the effect engages at once.
  kg portk kg, 0.002, (p7 < 0.5 || ipoint > 0 ? ifrom : ito)
  ag interp kg, 0, 1
  awL = gaMixL * ag
  awR = gaMixR * ag
  $FX_END(awL'awR)
endin

; Stops every FX-lane effect that started before it (same serial scheme as the choke); the
; next event of any run starts afresh.
instr 209
  ilast = giFxSerial
  ii = 0
  while ii < 20 do
    giFxRunEnd[ii] = 0
    ii += 1
  od
  gkFxStoppedUpTo = (gkFxStoppedUpTo > ilast ? gkFxStoppedUpTo : ilast)
  turnoff
endin

; Always-on stages with no processing of their own.
instr 211, 212, 213, 214
endin

; Chopper: p7 chop length in steps, p8 gate (share of each chop that sounds), p9 depth, p10 pan
; (how far alternate chops move to the left and the right).
instr 215
  $FX_BEGIN(200)
  ichop = (p7 == p7 ? limit(p7, 0.05, 8) : 1) * istep
  igate = (p8 == p8 ? limit(p8, 0.1, 0.9) : 0.5)
  idepth = (p9 == p9 ? limit(p9, 0, 1) : 1)
  ipan = (p10 == p10 ? limit(p10, 0, 1) : 0)
  kchops = ksince / ichop
  kidx = floor(kchops)
  kph = kchops - kidx
  kgate = (kph < igate ? 1 : 1 - idepth)
  kside = (kidx % 2 == 0 ? -ipan : ipan)
  kgL = kgate * (1 - max(0, kside))
  kgR = kgate * (1 - max(0, -kside))
  ; (From the first values: see Volume.)
  agL interp kgL, 0, 1
  agR interp kgR, 0, 1
  agL tone agL, 350
  agR tone agR, 350
  awL = gaMixL * agL
  awR = gaMixR * agR
  $FX_END(awL'awR)
endin

; Bitrot: p7 bits moving to p8 end bits over the run, p9 rate (sample-rate reduction), p10 mix.
instr 216
  $FX_BEGIN(200)
  ibits = (p7 == p7 ? limit(p7, 2, 16) : 16)
  iendBits = (p8 == p8 ? limit(p8, 2, 16) : 16)
  irate = (p9 == p9 ? limit(p9, 0, 1) : 0)
  imix = (p10 == p10 ? limit(p10, 0, 1) : 1)
  kbits = ibits + (iendBits - ibits) * kprog
  kq = 2 ^ (kbits - 1)
  ifold = 1 + irate * irate * 40
  afL fold gaMixL, ifold
  afR fold gaMixR, ifold
  afL = round(afL * kq) / kq
  afR = round(afR * kq) / kq
  awL = gaMixL * (1 - imix) + afL * imix
  awR = gaMixR * (1 - imix) + afR * imix
  $FX_END(awL'awR)
endin

; Mouth: a vowel filter moving from vowel p7 to vowel p8 (A, E, I, O, U) over the run, p9 sharp
; (narrower formants), p10 mix.
instr 217
  $FX_BEGIN(200)
  ifrom = (p7 == p7 ? limit(p7, 0, 4) : 0)
  ito = (p8 == p8 ? limit(p8, 0, 4) : 0)
  isharp = (p9 == p9 ? limit(p9, 0, 1) : 0.5)
  imix = (p10 == p10 ? limit(p10, 0, 1) : 1)
  kv = ifrom + (ito - ifrom) * kprog
  ; Glided from the vowel the run starts on (see the Filter's cut-off).
  kv portk kv, 0.01, ifrom
  ki = min(3, floor(kv))
  kf = kv - ki
  kf1 = giF1[ki] + (giF1[ki + 1] - giF1[ki]) * kf
  kf2 = giF2[ki] + (giF2[ki + 1] - giF2[ki]) * kf
  kf3 = giF3[ki] + (giF3[ki + 1] - giF3[ki]) * kf
  kbw = 0.3 - 0.24 * isharp
  amono = (gaMixL + gaMixR) * 0.5
  a1 butbp amono, kf1, kf1 * kbw
  a2 butbp amono, kf2, kf2 * kbw
  a3 butbp amono, kf3, kf3 * kbw
  avowel = (a1 + a2 * 0.6 + a3 * 0.35) * (2 + isharp * 2)
  awL = gaMixL * (1 - imix) + avowel * imix
  awR = gaMixR * (1 - imix) + avowel * imix
  $FX_END(awL'awR)
endin

; Filter: p7 type (0 low-pass, 1 high-pass), p8 from and p9 to (0..1 over 40 Hz .. 16 kHz, over
; the run), p10 resonance.
instr 218
  $FX_BEGIN(200)
  ifrom = (p8 == p8 ? limit(p8, 0, 1) : 1)
  ito = (p9 == p9 ? limit(p9, 0, 1) : 1)
  ires = (p10 == p10 ? limit(p10, 0, 1) : 0)
  kpos = ifrom + (ito - ifrom) * kprog
  kcut = 40 * 400 ^ kpos
  ; Glided from where the run starts, not up from 0 Hz: a glide from 0 would make the run's
  ; first milliseconds depend on the period's length.
  kcut portk kcut, 0.005, 40 * 400 ^ ifrom
  if p7 < 0.5 then
    awL moogladder gaMixL, kcut, ires * 0.9
    awR moogladder gaMixR, kcut, ires * 0.9
  else
    awL zdf_2pole gaMixL, kcut, 0.6 + ires * 9, 1
    awR zdf_2pole gaMixR, kcut, 0.6 + ires * 9, 1
  endif
  $FX_END(awL'awR)
endin

; Ring mod: p7 shape (0 sine, 1 square), p8 from and p9 to (0..1 over 20 Hz .. 5 kHz, over the
; run), p10 mix.
instr 219
  $FX_BEGIN(200)
  ifrom = (p8 == p8 ? limit(p8, 0, 1) : 0)
  ito = (p9 == p9 ? limit(p9, 0, 1) : 0)
  imix = (p10 == p10 ? limit(p10, 0, 1) : 1)
  kfreq = 20 * 250 ^ (ifrom + (ito - ifrom) * kprog)
  ; Glided from the frequency the run starts at (see the Filter's cut-off).
  kfreq portk kfreq, 0.01, 20 * 250 ^ ifrom
  acar poscil 1, kfreq
  if p7 >= 0.5 then
    acar = tanh(acar * 12)
  endif
  awL = gaMixL * (1 - imix) + gaMixL * acar * imix
  awR = gaMixR * (1 - imix) + gaMixR * acar * imix
  $FX_END(awL'awR)
endin

; ---------------------------------------------------------------------------------------------
; Output stage. Samples are normalised near full scale, so the mix keeps 4.4 dB of headroom for
; hits that coincide; the soft ceiling (223) takes what is left.
instr 221
  gaMixL dcblock gaMixL * 0.6, 0.999
  gaMixR dcblock gaMixR * 0.6, 0.999
endin

; A non-finite sample anywhere would stay in every filter after it: replace it by silence.
; The period's peak is kept for the soft ceiling.
gkMixPeak init 0
instr 222
  kmaxL max_k gaMixL, 1, 1
  kmaxR max_k gaMixR, 1, 1
  if kmaxL != kmaxL || kmaxR != kmaxR || kmaxL > 1000 || kmaxR > 1000 then
    gaMixL = 0
    gaMixR = 0
    gkMixPeak = 0
  else
    gkMixPeak = max(kmaxL, kmaxR)
  endif
endin

; Soft ceiling: untouched up to -3 dBFS, then bent smoothly towards full scale, which it never
; reaches (exports are 16-bit and clip hard). A period that stays under the knee is left as it
; is without computing the curve.
instr 223
  iknee = 0.7
  iroom = 0.299
  if gkMixPeak > iknee then
    acoreL limit gaMixL, -iknee, iknee
    acoreR limit gaMixR, -iknee, iknee
    gaMixL = acoreL + iroom * tanh((gaMixL - acoreL) / iroom)
    gaMixR = acoreR + iroom * tanh((gaMixR - acoreR) / iroom)
  endif
endin

; The analyser tap of the EQ view.
instr 224
  chnset gaTap, "eqtapout"
endin

; Always-on stage with no processing of its own.
instr 225
endin

; The two outputs; every bus starts the next period empty.
instr 230
  outs gaMixL, gaMixR
  clear gaDryL, gaDryR, gaSend1L, gaSend1R, gaSend2L, gaSend2R, gaSend3L, gaSend3R
  clear gaMixL, gaMixR, gaTap
endin

</CsInstruments>
<CsScore>
