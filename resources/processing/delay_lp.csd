<CsoundSynthesizer>
<CsOptions>
-m0 -d -+rtaudio=null -+rtmidi=null
</CsOptions>
<CsInstruments>
; Dark delay
;
; A quarter-note echo whose repeats lose their highs (low-pass in the feedback); p4 is the echoes' level.
;
; The program puts the pad's audio file where {{INPUT}} stands, sets the output file as an
; option, and appends the score: a tempo statement (times in beats) and the lines below.
; p-fields: p4 amount 0..1, p5 tempo in beats per minute.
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
  imix = limit(p4, 0, 1)
  itempo = limit(p5, 20, 400)
  itime = 1 * 60 / itempo
  aL, aR Straight
  afbL init 0
  afbR init 0
  adL delayr 4
  atapL deltapi itime
  delayw aL + afbL
  adR delayr 4
  atapR deltapi itime
  delayw aR + afbR
  atapL tone atapL, 1800
  atapR tone atapR, 1800
  afbL = atapL * 0.5
  afbR = atapR * 0.5
  ; The echoes fall on the loop's next hits and add to them: 3 dB under the dry at a full
  ; amount (0.5 against 0.7), they keep a loop peaking near -4 dBFS under the ceiling.
  Out2 aL * (1 - 0.3 * imix) + atapL * imix * 0.5, aR * (1 - 0.3 * imix) + atapR * imix * 0.5
endin

</CsInstruments>
<CsScore>
