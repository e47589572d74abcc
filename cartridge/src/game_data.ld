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
graphics_microcode_texts = 0x8036E660; /* per task slot: the graphics microcode's text */
graphics_microcode_datas = 0x8036E678; /* and its data */
player_records = 0x80364AF0;        /* 256 bytes per player */
chosen_player = 0x80364AEA;         /* the player chosen at start */
save_load_result = 0x80364AE0;      /* what loading the record at start answered */
save_loaded_sum = 0x80364AE4;       /* the byte sum of the record loaded at start */
video_black_state = 0x80364AEC;     /* what the video interface was told last: 1 black */
/* The music: the sequence player, the song playing and its volumes. */
song_loader_words = 0x80367408;     /* per song: the word handed to the loader */
sequence_data_buffer = 0x80367510;
song_table = 0x80367514;            /* 8 bytes per song, the word at +4 used */
sequence_records = 0x80367518;      /* two of 248 bytes */
sequence_record_in_use = 0x802E8D84;
current_song = 0x80367708;
song_scale = 0x8036770C;
music_fade_active = 0x8036772A;
sequence_player = 0x80367734;       /* pointer to the player */
song_base_volumes = 0x802E8D00;     /* s16 per song */
music_volume = 0x802E8D88;
/* The audio frame: the two command lists, which one is filled next, the last count, and
 * the frame sizes in samples. */
audio_command_lists = 0x80368070;
audio_list_index = 0x802F3AF8;
audio_command_count = 0x8036A8C4;
audio_frame_minimum = 0x8036A8B8;
audio_frame_target = 0x8036A8BC;
audio_done_queue = 0x80368270;      /* finished audio frames */
