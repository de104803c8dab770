// Picture-in-Picture where the web view has it (this one often does not:
// then no control offers it). A refused request is ignored.

/** Whether the page may put a video into Picture-in-Picture at all. */
export function pictureInPictureSupported(): boolean {
  if (typeof document === 'undefined' || document.pictureInPictureEnabled !== true) return false;
  if (typeof document.exitPictureInPicture !== 'function') return false;
  return typeof HTMLVideoElement !== 'undefined' && typeof HTMLVideoElement.prototype.requestPictureInPicture === 'function';
}

/** Leaves Picture-in-Picture when this video is in it, else enters it. */
export function togglePictureInPicture(video: HTMLVideoElement | null): void {
  if (!video || !pictureInPictureSupported()) return;
  try {
    const request = document.pictureInPictureElement === video ? document.exitPictureInPicture() : video.requestPictureInPicture();
    Promise.resolve(request).catch(() => undefined);
  } catch {
    // refused synchronously: nothing to do
  }
}
