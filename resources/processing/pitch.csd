<CsoundSynthesizer>
<CsOptions>
-m0 -d -+rtaudio=null -+rtmidi=null
</CsOptions>
<CsInstruments>
; Pitch
;
; Shifts the source's pitch by p4 semitones without changing its timing (phase-vocoder
; resynthesis), so the loop still fits its beat.
;
; The program puts the pad's audio file where {{INPUT}} stands, sets the output file as an
; option, and appends the score: a tempo statement (times in beats) and the lines below.
; p-fields: p4 semitones, -24..24.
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
  isemi = limit(p4, -24, 24)
  aL, aR Straight
  fL pvsanal aL, 2048, 512, 2048, 1
  fR pvsanal aR, 2048, 512, 2048, 1
  fsL pvscale fL, semitone(isemi)
  fsR pvscale fR, semitone(isemi)
  aoL pvsynth fsL
  aoR pvsynth fsR
  ; Faded in over the first 10 ms, while the analysis fills its first window.
  aenv linseg 0, 0.01, 1
  ; The resynthesis smears a hit's partials into each other: its peaks come out up to 2.5 dB
  ; over the source's (an octave down up to 5.5 dB). The output is 2 dB down for the ceiling.
  aenv = aenv * 0.8
  Out2 aoL * aenv, aoR * aenv
endin

</CsInstruments>
<CsScore>
