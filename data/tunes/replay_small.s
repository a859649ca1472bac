| The replay routine of small songs (the launcher's jingle has 400 bytes for
| routine and song): up to four voices, each looping one pattern on one wave,
| every note fading from its voice's peak volume. The song file that includes
| this one defines song_voices and lays out the song_* data after it: the
| durations and periods first, in reach of the indexed loads, then the wave
| list and right behind it the voice table (tools/tune_compile writes both
| from the song's text).
|
| Entry points, as the player calls them: +0 start, +4 silence, +8 once a
| replay frame. The player keeps nothing in registers across our calls.
| The voices' DMA runs from the start: a note sets the period and the volume,
| so that notes follow one another without a click.

    .include "common.s"

| A voice of the song: its pattern (an offset from this word), its wave, its
| wave's length in words, the volume a note starts at and what it loses a
| frame (both 8.8).
    .struct 0
s_pattern:  .space 2
s_wave:     .space 4
s_words:    .space 2
s_peak:     .space 2
s_fade:     .space 2
s_size:

| A voice in the workspace.
    .struct 0
v_pattern:  .space 4    | next byte of the pattern
v_start:    .space 4    | the pattern's first byte
v_peak:     .space 2
v_fade:     .space 2
v_volume:   .space 2    | 8.8
v_pitch:    .space 2    | offset of its period in song_periods
v_frames:   .space 1    | frames left before the next event
            .space 1
v_size:
    .equ    waves, work+4*v_size    | where init synthesises the waves

    .text
    bra.w   init
    bra.w   silence
    bra.w   play

init:
    lea     work,%a4
    lea     4*v_size(%a4),%a0       | the waves
    lea     song_synth(%pc),%a1
    synth_segments 4f
4:  lea     custom+aud0,%a6         | a1: the voice table, behind the wave list
    moveq   #song_voices-1,%d7
1:  move.w  (%a1)+,%d0
    lea     -2(%a1,%d0.w),%a0
    move.l  %a0,(%a4)+              | v_pattern
    move.l  %a0,(%a4)+              | v_start
    move.l  (%a1)+,(%a6)            | AUDxLC
    move.w  (%a1)+,4(%a6)           | AUDxLEN
    move.l  (%a1)+,(%a4)+           | v_peak, v_fade
    clr.l   (%a4)+                  | silent, at the table's first period
    clr.w   (%a4)+                  | the first frame reads the first event
    lea     16(%a6),%a6
    dbra    %d7,1b
    move.w  #0x8200+(1<<song_voices)-1,%d0
    jra     2f
silence:
    moveq   #0x000f,%d0
2:  move.w  %d0,custom+dmacon
    rts

play:
    lea     work,%a4
    lea     custom+aud0,%a6
    moveq   #song_voices-1,%d7
voice:
    subq.b  #1,v_frames(%a4)
    jhi     2f
    move.l  v_pattern(%a4),%a0
1:  moveq   #0,%d0
    move.b  (%a0)+,%d0
    cmp.b   #0xff,%d0
    jne     3f
    move.l  v_start(%a4),%a0        | the pattern's end: it starts again
    jra     1b
3:  moveq   #31,%d1
    and.b   %d0,%d1
    lsr.b   #5,%d0
    move.b  song_durations(%pc,%d0.w),v_frames(%a4)
    move.l  %a0,v_pattern(%a4)
    subq.b  #1,%d1
    cmp.b   #30,%d1
    jeq     2f                      | a hold
    add.b   %d1,%d1
    move.w  %d1,v_pitch(%a4)
    move.w  v_peak(%a4),v_volume(%a4)
2:  move.w  v_volume(%a4),%d0
    sub.w   v_fade(%a4),%d0
    jcc     4f
    moveq   #0,%d0
4:  move.w  %d0,v_volume(%a4)
    lsr.w   #8,%d0
    move.w  %d0,8(%a6)              | AUDxVOL
    move.w  v_pitch(%a4),%d1
    move.w  song_periods(%pc,%d1.w),6(%a6)  | AUDxPER
    lea     v_size(%a4),%a4
    lea     16(%a6),%a6
    dbra    %d7,voice
    rts
