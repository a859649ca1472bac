| The replay routine of our tunes: four voices, one on each of Paula's DMA
| channels, each playing its own sequence of patterns with instruments
| (volume envelopes, release, vibrato, glides), chords arpeggiated a replay
| frame a step, and one-shot drum samples. The song file that includes this
| one lays out the song_* data after it (tools/tune_compile writes it from
| the song's text).
|
| Entry points, as the player calls them: +0 start, +4 silence, +8 once a
| replay frame (50 a second). The player keeps nothing in registers across
| our calls, so we do not save them.
|
| Every channel's DMA runs from the start, looping its wave or a silent
| word: a note sets the period and starts the volume envelope again, so that
| notes follow one another without a click. Only a one-shot sample (a drum)
| restarts its channel's DMA.

    .include "common.s"

| Commands among the pattern bytes:
|   0xe0-0xef   the instrument (byte & 15) of the notes that follow
|   0xf0-0xfd   the chord (byte & 15) arpeggiated on the notes that follow;
|               chord 0 is the note alone
|   0xfe        the next note glides from the pitch playing
| A sequence: (pattern, transposition) byte pairs, then 0xff and the distance
| back to the entry it loops to. Table steps are eighths of a semitone.

| An instrument.
    .struct 0
i_wave:     .space 4    | sample start
i_words:    .space 2    | its length in words
i_envelope: .space 2    | offset of its volumes (one a frame) from song_envelopes
i_repeat:   .space 4    | what DMA loops over once the sample has been fetched
i_rwords:   .space 2
i_oneshot:  .space 1    | not 0: a note restarts DMA on the sample
i_release:  .space 1    | after a release the volume falls by this each frame
i_slide:    .space 1    | table steps a frame that a glide moves
i_vdelay:   .space 1    | frames before vibrato sets in
i_vdepth:   .space 1    | table steps each way
i_vspeed:   .space 1    | phase step a frame, 256 a cycle
i_size:

| A voice.
    .struct 0
v_pattern:  .space 4    | next byte of the pattern
v_sequence: .space 4    | next entry of the sequence
v_instr:    .space 4
v_envelope: .space 4    | next volume of the envelope
v_chord:    .space 4    | offsets of the chord being arpeggiated
v_pitch:    .space 2    | table step playing now
v_target:   .space 2    | table step of the note (a glide moves v_pitch there)
v_frames:   .space 2    | frames since the note started
v_left:     .space 1    | frames left before the next event
v_transpose: .space 1
v_volume:   .space 1
v_flags:    .space 1    | bit 0: released, bit 1: the next note glides
v_step:     .space 1    | position in the chord
            .space 1
v_size:

| The workspace.
    .struct 0
w_voices:   .space 4*v_size
w_silence:  .space 2    | a zero word: what silent channels loop on
w_pwm:      .space 1    | phase of the pulse-width sweep
            .space 1
w_sine:     .space 256  | a cycle of sine, -127 to 127, for the drums' tones
w_size:
    .equ    waves, work+w_size      | where init synthesises the waves

    .text
    bra.w   init
    bra.w   silence
    bra.w   play

| Clears the workspace, synthesises the waves of the song's list into
| `waves`, one after another (a drum's entry is -2, then in words: samples -
| 1, pitch step, the step it falls to, the fall, tone level (8.8), its fall,
| noise level (8.8), its fall, the falls in 65536ths every eighth sample, and
| whether the noise is differenced: a hiss for cymbals), and starts the
| voices.
init:
    lea     work,%a5
    move.l  %a5,%a0
    move.w  #w_size/2-1,%d0
1:  clr.w   (%a0)+
    dbra    %d0,1b
    | A cycle of sine from the parabola 4x(1 - |x|), x the phase from -1 to 1.
    lea     w_sine(%a5),%a2
    move.w  #-0x8000,%d5
1:  move.w  %d5,%d0
    jpl     2f
    neg.w   %d0
2:  move.w  #0x8000,%d7
    sub.w   %d0,%d7
    mulu    %d0,%d7                 | |x|(1 - |x|), at most 2^28
    lsl.l   #2,%d7
    swap    %d7
    mulu    #127,%d7
    lsl.l   #2,%d7
    swap    %d7                     | 0 to 127
    tst.w   %d5
    jpl     3f
    neg.w   %d7
3:  move.w  %d5,%d1
    lsr.w   #8,%d1
    move.b  %d7,0(%a2,%d1.w)        | indexed by the phase's top byte
    add.w   #0x100,%d5
    jvc     1b
    lea     song_synth(%pc),%a1
    moveq   #1,%d6                  | the noise's seed
next_wave:
    synth_segments 4f
4:  addq.w  #1,%d1
    jne     drum
    | Every voice: silent on the first instrument, its chord the note alone,
    | a silent word on its channel, about to read its sequence's first entry.
    move.l  %a5,%a4
    lea     custom+aud0,%a6
    lea     song_sequences(%pc),%a2
    move.l  %a2,%a3
    moveq   #3,%d7
1:  move.w  (%a3)+,%d0
    pea     0(%a2,%d0.w)
    move.l  (%sp)+,v_sequence(%a4)
    pea     song_mute+1(%pc)        | an empty pattern: its end byte
    move.l  (%sp)+,v_pattern(%a4)
    pea     song_instruments(%pc)
    move.l  (%sp)+,v_instr(%a4)
    pea     song_mute(%pc)
    move.l  (%sp)+,v_envelope(%a4)
    pea     song_chords(%pc)
    move.l  (%sp)+,v_chord(%a4)
    moveq   #8,%d0                  | a semitone up the table: its vibrato stays in it
    move.w  %d0,v_pitch(%a4)
    move.w  %d0,v_target(%a4)
    pea     w_silence(%a5)
    move.l  (%sp)+,(%a6)
    move.w  #1,4(%a6)
    lea     16(%a6),%a6
    lea     v_size(%a4),%a4
    dbra    %d7,1b
    move.w  #0x820f,%d0
    jra     2f
silence:
    moveq   #0x000f,%d0
2:  move.w  %d0,custom+dmacon
    rts

| A drum's sample: a sine falling in pitch plus noise, each decaying; the
| falls are applied every eighth sample, which keeps init short.
drum:
    move.w  (%a1),%d1               | samples - 1
    move.w  2(%a1),%d2              | phase step
    move.w  8(%a1),%d3              | tone level
    move.w  12(%a1),%d4             | noise level
    moveq   #0,%d5                  | phase
    sub.l   %a3,%a3                 | the noise before
1:  moveq   #0,%d7
    cmp.w   #0x100,%d3
    jcs     3f                      | the tone has died away
    move.w  %d5,%d0
    lsr.w   #8,%d0
    move.b  0(%a2,%d0.w),%d7
    ext.w   %d7
    move.w  %d3,%d0
    lsr.w   #8,%d0
    muls    %d0,%d7
    asr.w   #7,%d7                  | the tone, times its level
3:  move.w  %d7,%a4
    moveq   #0,%d0
    cmp.w   #0x100,%d4
    jcs     4f                      | so has the noise
    | The noise, from a linear congruential generator.
    mulu    #25173,%d6
    add.w   #13849,%d6
    move.w  %d6,%d0
    asr.w   #8,%d0
    tst.w   16(%a1)
    jeq     5f
    move.w  %d0,%d7
    sub.w   %a3,%d0
    asr.w   #1,%d0
    move.w  %d7,%a3
5:  move.w  %d4,%d7
    lsr.w   #8,%d7
    muls    %d7,%d0
    asr.w   #7,%d0
4:  add.w   %a4,%d0
    cmp.w   #127,%d0
    jle     5f
    moveq   #127,%d0
5:  cmp.w   #-128,%d0
    jge     6f
    moveq   #-128,%d0
6:  move.b  %d0,(%a0)+
    add.w   %d2,%d5
    moveq   #7,%d0
    and.w   %d1,%d0
    jne     7f
    | The pitch falls towards its floor, the levels decay.
    move.w  %d2,%d0
    sub.w   4(%a1),%d0
    mulu    6(%a1),%d0
    swap    %d0
    sub.w   %d0,%d2
    move.w  %d3,%d0
    mulu    10(%a1),%d0
    swap    %d0
    sub.w   %d0,%d3
    move.w  %d4,%d0
    mulu    14(%a1),%d0
    swap    %d0
    sub.w   %d0,%d4
7:  dbra    %d1,1b
    lea     18(%a1),%a1
    jra     next_wave

play:
    lea     work,%a5
    .if song_pwm_length
    | The pulse wave's duty sweeps up and down.
    move.b  w_pwm(%a5),%d0
    add.b   #song_pwm_speed,%d0
    move.b  %d0,w_pwm(%a5)
    jpl     1f
    not.b   %d0                     | a triangle, 0 to 127
1:  and.w   #0x7f,%d0
    mulu    #song_pwm_range,%d0
    lsr.w   #7,%d0
    add.w   #song_pwm_low,%d0       | samples high
    lea     song_pwm_wave,%a0
    moveq   #0,%d1
2:  moveq   #song_pwm_amp,%d2
    cmp.w   %d0,%d1
    jcs     3f
    neg.b   %d2
3:  move.b  %d2,(%a0)+
    addq.w  #1,%d1
    cmp.w   #song_pwm_length,%d1
    jcs     2b
    .endif

    moveq   #0,%d6                  | channels whose samples start on this frame
    move.l  %a5,%a4
    lea     custom+aud0,%a6
    moveq   #0,%d7                  | channel
voice:
    subq.b  #1,v_left(%a4)
    jhi     1f
    jbsr    events
1:  jbsr    sound
    lea     v_size(%a4),%a4
    lea     16(%a6),%a6
    addq.b  #1,%d7
    btst    #2,%d7
    jeq     voice
    tst.w   %d6
    jeq     9f
    or.w    #0x8200,%d6
    move.w  %d6,custom+dmacon
    | DMA has fetched the samples' start: now say what they loop over.
    move.l  %a5,%a4
    lea     custom+aud0,%a6
    moveq   #3,%d7
2:  lsr.w   #1,%d6
    jcc     4f
    move.l  v_instr(%a4),%a0
    move.l  i_repeat(%a0),(%a6)
    move.w  i_rwords(%a0),4(%a6)
4:  lea     v_size(%a4),%a4
    lea     16(%a6),%a6
    dbra    %d7,2b
9:  rts

| The voice's events, up to the one that lasts.
events:
    move.l  v_pattern(%a4),%a0
ev_next:
    moveq   #0,%d0
    move.b  (%a0)+,%d0
    cmp.b   #0xe0,%d0
    jcc     ev_command
    moveq   #31,%d1
    and.b   %d0,%d1
    lsr.b   #5,%d0
    lea     song_durations(%pc),%a1
    move.b  0(%a1,%d0.w),v_left(%a4)
    move.l  %a0,v_pattern(%a4)
    subq.b  #1,%d1
    jcs     ev_release
    cmp.b   #30,%d1
    jeq     ev_done                 | a hold
    add.b   v_transpose(%a4),%d1
    lsl.w   #3,%d1
    move.w  %d1,v_target(%a4)
    bclr    #1,v_flags(%a4)
    jne     ev_done                 | a glide: the sound goes on
    move.w  %d1,v_pitch(%a4)
    move.l  v_instr(%a4),%a1
    tst.b   i_oneshot(%a1)
    jeq     1f
    moveq   #0,%d0
    bset    %d7,%d0
    move.w  %d0,custom+dmacon       | stopped, so that its sample starts again
    or.w    %d0,%d6
    move.l  i_wave(%a1),(%a6)
    move.w  i_words(%a1),4(%a6)
1:  lea     song_envelopes(%pc),%a2
    add.w   i_envelope(%a1),%a2
    move.l  %a2,v_envelope(%a4)
    clr.w   v_frames(%a4)
    clr.b   v_step(%a4)
    bclr    #0,v_flags(%a4)
ev_done:
    rts
ev_release:
    bset    #0,v_flags(%a4)
    rts
ev_command:
    cmp.b   #0xff,%d0
    jeq     ev_end
    cmp.b   #0xfe,%d0
    jne     1f
    bset    #1,v_flags(%a4)
    jra     ev_next
1:  moveq   #15,%d1
    and.b   %d0,%d1
    cmp.b   #0xf0,%d0
    jcc     ev_chord
    mulu    #i_size,%d1
    lea     song_instruments(%pc),%a1
    add.w   %d1,%a1
    move.l  %a1,v_instr(%a4)
    move.l  i_repeat(%a1),(%a6)     | its wave takes over when the one playing ends
    move.w  i_rwords(%a1),4(%a6)
    jra     ev_next
ev_chord:
    lsl.w   #2,%d1
    lea     song_chords(%pc),%a1
    add.w   %d1,%a1
    move.l  %a1,v_chord(%a4)
    jra     ev_next
ev_end:
    move.l  v_sequence(%a4),%a0
    move.b  (%a0)+,%d0              | the next pattern of the sequence
    cmp.b   #0xff,%d0
    jne     1f
    move.b  (%a0),%d1               | the sequence's end: back to its loop
    ext.w   %d1
    add.w   %d1,%a0
    move.b  (%a0)+,%d0
1:  move.b  (%a0)+,v_transpose(%a4)
    move.l  %a0,v_sequence(%a4)
    add.w   %d0,%d0
    lea     song_patterns(%pc),%a0
    add.w   0(%a0,%d0.w),%a0
    jra     ev_next

| The voice's volume and period for this frame.
sound:
    move.l  v_instr(%a4),%a1
    moveq   #0,%d0
    move.b  v_volume(%a4),%d0
    btst    #0,v_flags(%a4)
    jeq     1f
    sub.b   i_release(%a1),%d0
    jcc     2f
    moveq   #0,%d0
    jra     2f
1:  move.l  v_envelope(%a4),%a2
    move.b  (%a2)+,%d0
    jpl     3f
    subq.l  #2,%a2                  | the envelope's end: its last volume holds
    move.b  (%a2)+,%d0
3:  move.l  %a2,v_envelope(%a4)
2:  move.b  %d0,v_volume(%a4)
    move.w  %d0,8(%a6)              | AUDxVOL
    | The pitch: a glide's step, the chord's note, the vibrato.
    move.w  v_pitch(%a4),%d1
    move.w  v_target(%a4),%d2
    sub.w   %d1,%d2
    jeq     5f
    moveq   #0,%d3
    move.b  i_slide(%a1),%d3
    cmp.w   %d3,%d2
    jle     4f
    move.w  %d3,%d2
4:  neg.w   %d3
    cmp.w   %d3,%d2
    jge     4f
    move.w  %d3,%d2
4:  add.w   %d2,%d1
    move.w  %d1,v_pitch(%a4)
5:  move.l  v_chord(%a4),%a2
    moveq   #0,%d2
    move.b  v_step(%a4),%d2
    move.b  0(%a2,%d2.w),%d0
    jpl     6f
    moveq   #0,%d2                  | the chord's end: its first note again
    move.b  (%a2),%d0
6:  addq.b  #1,%d2
    move.b  %d2,v_step(%a4)
    ext.w   %d0
    lsl.w   #3,%d0
    add.w   %d0,%d1
    moveq   #0,%d3
    move.b  i_vdepth(%a1),%d3
    jeq     7f
    move.w  v_frames(%a4),%d2
    moveq   #0,%d0
    move.b  i_vdelay(%a1),%d0
    sub.w   %d0,%d2
    jmi     7f
    move.b  i_vspeed(%a1),%d0
    mulu    %d0,%d2
    add.b   #64,%d2                 | from the note's own pitch upwards
    jpl     8f
    not.b   %d2                     | a triangle, 0 to 127
8:  and.w   #0x7f,%d2
    sub.w   #64,%d2
    muls    %d3,%d2
    asr.w   #6,%d2
    add.w   %d2,%d1
7:  addq.w  #1,v_frames(%a4)
    add.w   %d1,%d1
    lea     song_periods(%pc),%a2
    move.w  0(%a2,%d1.w),6(%a6)     | AUDxPER
    rts
