<CsoundSynthesizer>
<CsOptions>
-m0 -d -+rtaudio=null -+rtmidi=null
</CsOptions>
<CsInstruments>
; High-pass sweep
;
; A riser: a high-pass opens over the span in quarter-note steps (at the tempo given),
; thinning the loop out up to about 6 kHz at amount 1.
;
; The program puts the pad's audio file where {{INPUT}} stands, sets the output file as an
; option, and appends the score: a tempo statement (times in beats) and the lines below.
; p-fields: p4 amount 0..1 (how far the filter opens), p5 tempo in beats per minute.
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
  iamt = limit(p4, 0, 1)
  itempo = limit(p5, 20, 400)
  itop = 20 * pow(300, iamt)
  ibeats = max(1, round(p3 * itempo / 60))
  kt timeinsts
  kstep = min(floor(kt * itempo / 60) + 1, ibeats) / ibeats
  kcut = 20 * pow(itop / 20, kstep)
  kcut portk kcut, 0.02
  aL, aR Straight
  aL butterhp aL, kcut
  aR butterhp aR, kcut
  aL butterhp aL, kcut
  aR butterhp aR, kcut
  ; The filters turn a kick's low swing and its sharp start around: a hit's peak comes out up
  ; to 5.5 dB over the source's, at any cut-off. The output is 3 dB down to keep that under the
  ; ceiling.
  Out2 aL * 0.7, aR * 0.7
endin

</CsInstruments>
<CsScore>
