// Looping without the video element's own `loop`: this web view loops by
// seeking back to the start and can hang there (GStreamer's seek at the end of
// a stream), the time standing at 0 or at the end for good. Looping players
// leave `loop` off and start the video again when it ends.
export function restartVideo(video: HTMLVideoElement): void {
  video.currentTime = 0;
  void video.play()?.catch(() => undefined);
}
