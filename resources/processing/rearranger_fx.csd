<CsoundSynthesizer>
<CsOptions>
-m0 -d -+rtaudio=null -+rtmidi=null
</CsOptions>
<CsInstruments>
; Rearranger with reversed slices
;
; Shuffled slices as in the rearranger, some of them played backwards from their end; the
; reversed ones get a gentle high-pass so they sit in front of the forward slices.
;
; The program puts the pad's audio file where {{INPUT}} stands, sets the output file as an
; option, and appends the score: a tempo statement (times in beats) and the lines below.
; p-fields: p4 source start of the slice in seconds, p5 rate (1 forwards, -1 backwards).
; Built-in opcodes only. Every p-field is clamped before use, so no value can make a filter
; or a read position run away.

sr = 44100
ksmps = 32
nchnls = 2
0dbfs = 1

; The source, one table per channel (a mono file feeds both), read at any frame position.
giChannels filenchnls "{{INPUT}}"
giL ftgen 0, 0, 0, -1, "{{INPUT}}", 0, 0, 1
giR ftgen 0, 0, 0, -1, "{{INPUT}}", 0, 0, (giChannels >= 2 ? 2 : 1)
giLen = ftlen(giL)
; Source frames per output frame at rate 1, when the file is not at 44.1 kHz.
giStep = filesr("{{INPUT}}") / sr

; The source at frame positions aidx; silence outside it.
opcode SourceAt, aa, a
  aidx xin
  agate = limit(aidx + 1, 0, 1) * limit(giLen - 1 - aidx, 0, 1)
  aL tablei aidx, giL
  aR tablei aidx, giR
  xout aL * agate, aR * agate
endop

; The source from its start, straight.
opcode Straight, aa, 0
  aidx line 0, 1, sr * giStep
  aL, aR SourceAt aidx
  xout aL, aR
endop

; Hard ceiling before the 16-bit file.
opcode Out2, 0, aa
  aL, aR xin
  outs limit(aL, -1, 1), limit(aR, -1, 1)
endop

instr 1
  istart = limit(p4, 0, 3600) * sr * giStep
  irate = (p5 < 0 ? -1 : 1)
  aidx line istart, 1, istart + irate * sr * giStep
  aL, aR SourceAt aidx
  ; A reversed slice is thinned: the high-pass lifts a hit's peak by up to 4 dB (see the
  ; high-pass sweep), which the slice gives back so that it stays under the ceiling.
  if irate < 0 then
    aL butterhp aL, 180
    aR butterhp aR, 180
    aL = aL * 0.8
    aR = aR * 0.8
  endif
  ifade = min(0.003, p3 / 4)
  aenv linseg 0, ifade, 1, p3 - 2 * ifade, 1, ifade, 0
  Out2 aL * aenv, aR * aenv
endin

</CsInstruments>
<CsScore>
