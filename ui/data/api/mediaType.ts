// The one rule for what kind of medium a post's file is, from its extension.

export type MediaType = 'image' | 'gif' | 'video' | 'pdf';

/** Upper-case extensions (".MP4") count the same as lower-case ones; anything unknown is an image. */
export function mediaTypeFromExt(ext: string | null | undefined): MediaType {
  switch (ext?.toLowerCase()) {
    case '.webm':
    case '.mp4':
    case '.mov':
      return 'video';
    case '.gif':
      return 'gif';
    case '.pdf':
      return 'pdf';
    default:
      return 'image';
  }
}
