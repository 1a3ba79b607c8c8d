<CsoundSynthesizer>
<CsOptions>
{{CSOPTIONS}}
</CsOptions>
<CsInstruments>
; Brindlex sound engine.
;
; Signal flow, in the order instruments run inside a period (ascending numbers):
;   1        choke: stops the voices of one track at init time
;   2..13    the twelve track voices: play a sample table, shape it, and mix into the dry bus,
;            the three send buses and (for the EQ-tapped track) the analyser tap
;   20       track control stage: keeps the transport and tempo values for the buses
;   99, 100  LFO clock and the dry-bus stage
;   201..203 send buses 1..3: effect, low and high cut, volume, into the mix
;   205..208, 215..219   FX-lane effects on the mix (Repeat, Tape stop, Pitch, Volume, Chopper,
;            Bitrot, Mouth, Filter, Ring mod); 209 stops them all
;   211..214 track-group stages and 225 the output colour stage: they answer their numbers now
;            and carry no processing yet
;   221..224 output stage: DC blocking, non-finite guard, headroom, analyser tap
;   230      writes the two outputs and clears every bus for the next period
;
; Tables 1..96 belong to the samples (track x 8 + slot + 1) and are reloaded at any time by the
; program; nothing else uses those numbers.

sr = 44100
ksmps = 32
nchnls = 2
0dbfs = 1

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

itrack = 1
while itrack <= 12 do
  iword = 0
  while iword < 28 do
    Sname sprintf "%s%d", gSTrackWords[iword], itrack
    chn_k Sname, 3
    chnset giTrackDefaults[iword], Sname
    iword += 1
  od
  itrack += 1
od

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
  ibus += 1
od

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

chn_k "eqtap", 3
chn_k "eqbypass", 3
chn_k "tempo", 3
chn_k "lfoLive", 3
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
; Choke bookkeeping, indexed by voice instrument (2..13), and the FX-lane stop serials.
giVoiceSerial[] init 14
gkChokedUpTo[] init 14
giFxSerial init 0
gkFxStoppedUpTo init 0
gkBeat init 0

; ---------------------------------------------------------------------------------------------
; Lock values arrive as value + 2 (0 = no lock); volume locks are dB / 24 + 2 with 0.1 = silence.
opcode LockOr, i, ii
  ilock, ifallback xin
  xout (ilock == 0 ? ifallback : ilock - 2)
endop

; ---------------------------------------------------------------------------------------------
; Choke: ends every voice of instrument p4 that started before it, with the voices' short
; release. Every voice takes a serial number at init; the choke notes, at init, the last serial
; given so far and publishes it in its first period. A note sent in the same period after the
; choke initialises later, gets a higher serial and plays on.
instr 1
  iinstr = int(p4)
  if iinstr >= 2 && iinstr <= 13 then
    ilast = giVoiceSerial[iinstr]
    gkChokedUpTo[iinstr] = (gkChokedUpTo[iinstr] > ilast ? gkChokedUpTo[iinstr] : ilast)
  endif
  turnoff
endin

; ---------------------------------------------------------------------------------------------
; Track voices. p3 duration (s), p4 velocity 0..1, p5 sample table, p6..p10 region frames
; (start, end, reverse, loop, reserved; all 0 = whole sample), p11..p25 locks in the order
; Pitch, Filter, Decay, Crush, Pan, Volume, Attack, Reso, Drive, Low, Mid, High, Send 1..3.
instr 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13
  itrack = int(p1) - 1            ; 1..12, as in the channel names
  iinstr = int(p1)
  giVoiceSerial[iinstr] = giVoiceSerial[iinstr] + 1
  iserial = giVoiceSerial[iinstr]
  ivel limit p4, 0, 1
  itab = int(p5)
  inargs pcount

  istart = (inargs >= 6 ? p6 : 0)
  iend = (inargs >= 7 ? p7 : 0)
  irev = (inargs >= 8 ? p8 : 0)
  iloop = (inargs >= 9 ? p9 : 0)

  ilockPitch = (inargs >= 11 ? p11 : 0)
  ilockDecay = (inargs >= 13 ? p13 : 0)
  ilockPan = (inargs >= 15 ? p15 : 0)
  ilockVol = (inargs >= 16 ? p16 : 0)
  ilockAttack = (inargs >= 17 ? p17 : 0)
  ilockSend1 = (inargs >= 23 ? p23 : 0)
  ilockSend2 = (inargs >= 24 ? p24 : 0)
  ilockSend3 = (inargs >= 25 ? p25 : 0)

  ; The sample table: frames and channels (converted samples are stereo, others may have more).
  ichn = ftchnls(itab)
  iframes = nsamp(itab)
  if ichn < 1 || iframes < 2 then
    turnoff
  endif

  ; Region: all zero (or an empty range) plays the whole sample.
  if iend <= istart then
    istart = 0
    iend = iframes
  endif
  istart limit istart, 0, iframes - 1
  iend limit iend, istart + 1, iframes
  ilen = iend - istart

  ; Track settings at the note's start, replaced by the step's locks.
  Sname sprintf "pitch%d", itrack
  ipitchCh chnget Sname
  ipitchSemis = (ilockPitch == 0 ? limit(ipitchCh, -1, 1) * 12 : (ilockPitch - 2) * 12)
  Sname sprintf "volume%d", itrack
  ivolCh chnget Sname
  if ilockVol == 0 then
    ivolDb = ivolCh
  elseif ilockVol < 0.5 then
    ivolDb = -120
  else
    ivolDb = (ilockVol - 2) * 24
  endif
  ivolDb limit ivolDb, -120, 12
  Sname sprintf "pan%d", itrack
  ipanCh chnget Sname
  ipan limit LockOr(ilockPan, ipanCh), -1, 1
  Sname sprintf "decay%d", itrack
  idecayCh chnget Sname
  idecay limit LockOr(ilockDecay, idecayCh), 0.05, 1
  Sname sprintf "attack%d", itrack
  iattackCh chnget Sname
  iattack limit LockOr(ilockAttack, iattackCh), 0, 0.95
  Sname sprintf "macroB%d", itrack
  is1 chnget Sname
  Sname sprintf "macroC%d", itrack
  is2 chnget Sname
  Sname sprintf "delay%d", itrack
  is3 chnget Sname
  isend1 limit LockOr(ilockSend1, is1), 0, 1
  isend2 limit LockOr(ilockSend2, is2), 0, 1
  isend3 limit LockOr(ilockSend3, is3), 0, 1

  ; Read position in frames from the region's start, advancing at the pitched rate.
  irate = (ftsr(itab) / sr) * semitone(ipitchSemis)
  aramp line 0, 1, irate * sr
  if iloop != 0 then
    aoff wrap aramp, 0, ilen
  else
    aoff limit aramp, 0, ilen - 1
  endif
  if irev != 0 then
    apos = iend - 1 - aoff
  else
    apos = istart + aoff
  endif
  apos limit apos, 0, iframes - 1

  ; Linear interpolation between frames of the interleaved table.
  aframe = floor(apos)
  afrac = apos - aframe
  anext limit aframe + 1, 0, iframes - 1
  aL0 table aframe * ichn, itab
  aL1 table anext * ichn, itab
  if ichn >= 2 then
    aR0 table aframe * ichn + 1, itab
    aR1 table anext * ichn + 1, itab
  else
    aR0 = aL0
    aR1 = aL1
  endif
  aL = aL0 + (aL1 - aL0) * afrac
  aR = aR0 + (aR1 - aR0) * afrac

  ; A one-shot stops at the region's end.
  if iloop == 0 then
    kdone = (k(aramp) >= ilen - 1 ? 1 : 0)
    if kdone == 1 then
      aL = 0
      aR = 0
    endif
  endif

  ; Envelope: attack as a share of the note; decay 1 holds, lower values fade sooner; a 5 ms
  ; release for chokes and the note's end (voices never outlive their table's claim).
  idur = (p3 > 0.002 ? p3 : 0.002)
  iatt = iattack * idur
  iatt = (iatt < 0.001 ? 0.001 : iatt)
  if idecay >= 0.999 then
    kdec = 1
  else
    itau = 0.02 + idecay * idecay * 1.5
    kdec expseg 1, itau * 6.9, 0.001, 1, 0.001
  endif
  katt linseg 0, iatt, 1, 1, 1
  krel linsegr 1, 1, 1, 0.005, 0
  ; A choke fades the voice out over 5 ms and ends it.
  kchoked init 0
  if gkChokedUpTo[iinstr] >= iserial then
    kchoked = 1
  endif
  kchokeGain init 1
  if kchoked == 1 then
    kchokeGain = kchokeGain - ksmps / (0.005 * sr)
    if kchokeGain <= 0 then
      kchokeGain = 0
      turnoff
    endif
  endif
  krel = krel * kchokeGain
  kamp = katt * kdec * krel * ivel * ampdb(ivolDb) * (ivolDb <= -119.5 ? 0 : 1)
  aamp interp kamp

  ; Equal-power pan.
  ipanAngle = (ipan + 1) * $M_PI / 4
  aOutL = aL * aamp * cos(ipanAngle) * sqrt(2)
  aOutR = aR * aamp * sin(ipanAngle) * sqrt(2)

  gaDryL += aOutL
  gaDryR += aOutR
  gaSend1L += aOutL * isend1
  gaSend1R += aOutR * isend1
  gaSend2L += aOutL * isend2
  gaSend2R += aOutR * isend2
  gaSend3L += aOutL * isend3
  gaSend3R += aOutR * isend3

  ktap chnget "eqtap"
  if ktap == itrack then
    gaTap += (aOutL + aOutR) * 0.5
  endif
endin

; ---------------------------------------------------------------------------------------------
; Track control stage: the tempo every bus times itself by.
instr 20
  ktempo chnget "tempo"
  gkTempo = (ktempo < 1 ? 1 : ktempo)
endin

; LFO clock: the position in beats, from the host transport while it plays (lfoLive 1) and
; from the engine's own time otherwise (stopped, or in exports where lfoLive is 0).
instr 99
  klive chnget "lfoLive"
  kbeat chnget "lfoBeat"
  kown timeinsts
  if klive == 1 then
    gkBeat = kbeat
  else
    gkBeat = kown * gkTempo / 60
  endif
endin

; Dry bus into the mix.
instr 100
  gaMixL += gaDryL
  gaMixR += gaDryR
endin

; ---------------------------------------------------------------------------------------------
; Send buses. Slot A's type picks the character: reverbs and rooms (0, 1, 5, 13, 14) use a
; feedback reverb with p1 as feedback, delays (2, 4, 10) a tempo-synced echo with p1 as feedback
; and p2 as the division in beats; the remaining types pass the bus through until their own
; processing exists. Then the low and high cut (0 = off) and the bus volume.
opcode SendBus, aa, aaSi
  ainL, ainR, Ssuffix, ibus xin
  ktype chnget strcat("sendtype", Ssuffix)
  kp1 chnget strcat("senda", Ssuffix)
  kp2 chnget strcat("sendb", Ssuffix)
  klc chnget strcat("sendlc", Ssuffix)
  khc chnget strcat("sendhc", Ssuffix)
  kvol chnget strcat("sendvol", Ssuffix)

  ktype = int(ktype)
  kfb limit kp1, 0, 0.97
  if ktype == 0 || ktype == 1 || ktype == 5 || ktype == 13 || ktype == 14 then
    kroom = (ktype == 0 ? 0.3 + kfb * 0.5 : kfb)
    kroom limit kroom, 0.1, 0.97
    aL, aR reverbsc ainL, ainR, kroom, 12000
  elseif ktype == 2 || ktype == 4 || ktype == 10 then
    kdiv limit kp2, 0.0625, 4
    kdel limit kdiv * 60 / gkTempo, 0.001, 1.9
    adel interp kdel
    afbL init 0
    afbR init 0
    aL vdelay3 ainL + afbL * kfb, adel * 1000, 2000
    aR vdelay3 ainR + afbR * kfb, adel * 1000, 2000
    afbL = aL
    afbR = aR
  else
    aL = ainL
    aR = ainR
  endif

  if klc > 0 then
    aL butterhp aL, klc
    aR butterhp aR, klc
  endif
  if khc > 0 then
    aL butterlp aL, khc
    aR butterlp aR, khc
  endif
  kvol limit kvol, -120, 12
  kgain = ampdb(kvol) * (kvol <= -119.5 ? 0 : 1)
  again interp kgain
  xout aL * again, aR * again
endop

instr 201
  aL, aR SendBus gaSend1L, gaSend1R, "1", 1
  gaMixL += aL
  gaMixR += aR
endin

instr 202
  aL, aR SendBus gaSend2L, gaSend2R, "2", 2
  gaMixL += aL
  gaMixR += aR
endin

instr 203
  aL, aR SendBus gaSend3L, gaSend3R, "3", 3
  gaMixL += aL
  gaMixR += aR
endin

; ---------------------------------------------------------------------------------------------
; FX-lane effects on the mix. p3 one step, p4 run length, p5 continuation, p6 preset 1..4,
; p7..p11 the preset's parameters (Level in dB last), p12 lead: the event arrives this long
; before its step, so the effect engages p12 after its start.
opcode FxWindow, kk, ii
  ilead, istep xin
  giFxSerial = giFxSerial + 1
  iserial = giFxSerial
  kt timeinsts
  kon = (kt >= ilead && gkFxStoppedUpTo < iserial ? 1 : 0)
  kphase limit (kt - ilead) / (istep > 0.0001 ? istep : 0.0001), 0, 1
  xout kon, kphase
endop

opcode FxLevel, a, i
  idb xin
  idb limit idb, -40, 6
  xout a(ampdb(idb))
endop

; Repeat, Tape stop, Pitch and Mouth: level only for now.
instr 205, 206, 207, 217
  p3 = p3 + p12
  kon, kphase FxWindow p12, p3 - p12
  if kon == 1 then
    alevel FxLevel p11
    gaMixL *= alevel
    gaMixR *= alevel
  endif
endin

; Volume: p7 mode (0 fade, 1 cut), p8 from, p9 to, p10 point.
instr 208
  p3 = p3 + p12
  kon, kphase FxWindow p12, p3 - p12
  if kon == 1 then
    ifrom limit p8, 0, 1
    ito limit p9, 0, 1
    if p7 < 0.5 then
      kg = ifrom + (ito - ifrom) * kphase
    else
      kg = (kphase < limit(p10, 0, 1) ? ifrom : ito)
    endif
    ag interp kg
    alevel FxLevel p11
    gaMixL *= ag * alevel
    gaMixR *= ag * alevel
  endif
endin

; Stops every FX-lane effect that started before it (same serial scheme as the choke).
instr 209
  ilast = giFxSerial
  gkFxStoppedUpTo = (gkFxStoppedUpTo > ilast ? gkFxStoppedUpTo : ilast)
  turnoff
endin

; Track-group stages: no processing yet.
instr 211, 212, 213, 214
endin

; Chopper: p7 division in steps, p8 gate 0.1..0.9, p9 depth, p10 pan.
instr 215
  p3 = p3 + p12
  kon, kphase FxWindow p12, p3 - p12
  if kon == 1 then
    idiv limit p7, 0.05, 8
    istep = p3 - p12
    ifreq = 1 / (idiv * (istep > 0.0001 ? istep : 0.0001))
    igate limit p8, 0.1, 0.9
    idepth limit p9, 0, 1
    kph phasor ifreq
    kgate = (kph < igate ? 1 : 1 - idepth)
    agate interp kgate
    agate tone agate, 400
    alevel FxLevel p11
    gaMixL *= agate * alevel
    gaMixR *= agate * alevel
  endif
endin

; Bitrot: p7 bits, p8 end bits, p9 rate, p10 mix.
instr 216
  p3 = p3 + p12
  kon, kphase FxWindow p12, p3 - p12
  if kon == 1 then
    ibits limit p7, 2, 16
    iend limit p8, 2, 16
    kbits = ibits + (iend - ibits) * kphase
    kq = 2 ^ (kbits - 1)
    aL = round(gaMixL * kq) / kq
    aR = round(gaMixR * kq) / kq
    imix limit p10, 0, 1
    alevel FxLevel p11
    gaMixL = (gaMixL * (1 - imix) + aL * imix) * alevel
    gaMixR = (gaMixR * (1 - imix) + aR * imix) * alevel
  endif
endin

; Filter: p7 type (0 low-pass, 1 high-pass), p8 from, p9 to (0..1), p10 resonance.
instr 218
  p3 = p3 + p12
  kon, kphase FxWindow p12, p3 - p12
  if kon == 1 then
    ifrom limit p8, 0, 1
    ito limit p9, 0, 1
    kx = ifrom + (ito - ifrom) * kphase
    kcut = 40 * 400 ^ kx
    kres limit p10, 0, 0.9
    if p7 < 0.5 then
      aL moogladder gaMixL, kcut, kres
      aR moogladder gaMixR, kcut, kres
    else
      aL butterhp gaMixL, kcut
      aR butterhp gaMixR, kcut
    endif
    alevel FxLevel p11
    gaMixL = aL * alevel
    gaMixR = aR * alevel
  endif
endin

; Ring mod: p7 shape (0 sine, 1 square), p8 from, p9 to (0..1), p10 mix.
instr 219
  p3 = p3 + p12
  kon, kphase FxWindow p12, p3 - p12
  if kon == 1 then
    ifrom limit p8, 0, 1
    ito limit p9, 0, 1
    kfreq = 20 * 250 ^ (ifrom + (ito - ifrom) * kphase)
    acar poscil 1, kfreq
    if p7 >= 0.5 then
      acar limit acar * 1000, -1, 1
    endif
    imix limit p10, 0, 1
    alevel FxLevel p11
    gaMixL = (gaMixL * (1 - imix) + gaMixL * acar * imix) * alevel
    gaMixR = (gaMixR * (1 - imix) + gaMixR * acar * imix) * alevel
  endif
endin

; ---------------------------------------------------------------------------------------------
; Output stage.
instr 221
  gaMixL dcblock gaMixL, 0.999
  gaMixR dcblock gaMixR, 0.999
endin

; A non-finite sample anywhere would stay in every filter after it: replace it by silence.
instr 222
  kbad = 0
  kmaxL max_k gaMixL, 1, 1
  kmaxR max_k gaMixR, 1, 1
  if kmaxL != kmaxL || kmaxR != kmaxR || kmaxL > 1000 || kmaxR > 1000 then
    gaMixL = 0
    gaMixR = 0
  endif
endin

; Headroom: a soft ceiling just under full scale (exports are 16-bit).
instr 223
  gaMixL = tanh(gaMixL * 0.9) / 0.9
  gaMixR = tanh(gaMixR * 0.9) / 0.9
  gaMixL limit gaMixL, -0.999, 0.999
  gaMixR limit gaMixR, -0.999, 0.999
endin

; The analyser tap of the EQ view.
instr 224
  chnset gaTap, "eqtapout"
endin

; Output colour stage: no processing yet.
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
