<CsoundSynthesizer>
<CsOptions>
-m0 -d -+rtaudio=null -+rtmidi=null
</CsOptions>
<CsInstruments>
; Bounce (stutter)
;
; Repeats a piece of the source in slots that shrink (or grow) geometrically, like a ball
; bouncing to rest; the short repeats drop in level over their slot.
;
; The program puts the pad's audio file where {{INPUT}} stands, sets the output file as an
; option, and appends the score: a tempo statement (times in beats) and the lines below.
; p-fields: p4 gain, p5 rate, p6 source start in seconds, p7 unused.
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

; One slice: p4 gain, p5 rate (negative plays backwards), p6 where in the source it starts,
; in seconds, p7 unused.
instr 1
  igain = limit(p4, 0, 2)
  irate = (p5 == 0 ? 1 : limit(p5, -4, 4))
  istart = limit(p6, 0, 3600) * sr * giStep
  iflag = p7
  aidx line istart, 1, istart + irate * sr * giStep
  aL, aR SourceAt aidx
  ifade = min(0.002, p3 / 4)
  aenv linseg 0, ifade, 1, p3 - 2 * ifade, 1, ifade, 0
  ; Short repeats fall further over their slot than long ones, which hardly fall at all.
  kdecay expseg 1, p3, 1 - 0.45 * exp(-4 * p3)
  aenv = aenv * kdecay
  Out2 aL * aenv * igain, aR * aenv * igain
endin

</CsInstruments>
<CsScore>
