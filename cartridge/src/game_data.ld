/* Records the game keeps at fixed addresses, which the port's patches address directly. */
boot_stack_top = 0x80400000;
framebuffers = 0x80000400;          /* two 320 x 240 16-bit images, 153600 bytes apart */
idle_thread = 0x80310820;
idle_stack_top = 0x80310BD0;
main_thread = 0x80310BD0;
main_stack_top = 0x80312D80;
scheduler = 0x80315440;
graphics_buffers = 0x803156F8;      /* one per frame index, 0x21498 bytes apart */
frame_index = 0x8035805C;
game_mode = 0x80364A90;
frame_timers = 0x80365360;          /* 80 countdown bytes */
audio_thread_queue = 0x80368238;   /* the audio thread's message queue */
rumble_level = 0x802E8BE4;
