<CsoundSynthesizer>
<CsOptions>
-m0 -d -+rtaudio=null -+rtmidi=null
</CsOptions>
<CsInstruments>
; Hall reverb
;
; A long, dark hall reverb with a pre-delay of one sixteenth note at the tempo given;
; p4 is the reverb's share of the mix.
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
  ipre = 15 / itempo
  aL, aR Straight
  apL delay aL, ipre
  apR delay aR, ipre
  awL, awR reverbsc apL, apR, 0.9, 7000
  ; With a feedback of 0.9 a dense drum loop builds the tail up to some 12 dB over the loop's
  ; own peaks within a few seconds: the wet path is a quarter, 6 dB under the dry at a full
  ; amount, so a loop peaking near -4 dBFS stays more than 1 dB under the ceiling.
  iwet = 0.25
  Out2 aL * (1 - 0.5 * imix) + awL * imix * iwet, aR * (1 - 0.5 * imix) + awR * imix * iwet
endin

</CsInstruments>
<CsScore>
