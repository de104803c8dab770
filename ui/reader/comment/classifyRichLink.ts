// Which outside service a comment's link points at. Host names are matched as
// plain substrings, letter case significant, the first test that matches
// deciding: YouTube, Twitter/X status pages, then thirteen named services.

export type RichLinkType =
  | { kind: 'youtube'; videoId: string }
  | { kind: 'twitter'; tweetId: string }
  | { kind: 'service'; service: string }
  | { kind: 'other' };

const YOUTUBE_HOST = 'youtube.com';
const YOUTUBE_SHORT_HOST = 'youtu.be';
const VIDEO_ID = /^[A-Za-z0-9_-]{11}/;

/** The 11 id characters at `at`, or null when fewer stand there. */
function videoIdAt(url: string, at: number): string | null {
  if (at < 0) return null;
  const m = VIDEO_ID.exec(url.slice(at, at + 11));
  return m ? m[0] : null;
}

/** An id directly after the first occurrence of `prefix`. */
function idAfter(url: string, prefix: string): string | null {
  const at = url.indexOf(prefix);
  return at < 0 ? null : videoIdAt(url, at + prefix.length);
}

/** A watch page: the last "v=" after "/watch?" that 11 id characters follow. */
function watchId(url: string): string | null {
  const watch = url.indexOf(`${YOUTUBE_HOST}/watch?`);
  if (watch < 0) return null;
  let found: string | null = null;
  for (let at = url.indexOf('v=', watch); at >= 0; at = url.indexOf('v=', at + 1)) {
    found = videoIdAt(url, at + 2) ?? found;
  }
  return found;
}

export function youtubeVideoId(url: string): string | null {
  return (
    watchId(url) ??
    idAfter(url, `${YOUTUBE_SHORT_HOST}/`) ??
    idAfter(url, `${YOUTUBE_HOST}/shorts/`) ??
    idAfter(url, `${YOUTUBE_HOST}/embed/`) ??
    idAfter(url, `${YOUTUBE_HOST}/live/`)
  );
}

// Twitter's two hosts and three mirrors that serve its posts with embed previews.
const TWITTER_STATUS = /(?:twitter\.com|x\.com|fxtwitter\.com|vxtwitter\.com|fixupx\.com)\/\w+\/status\/(\d+)/;

const SERVICES: readonly [string, readonly string[]][] = [
  ['Instagram', ['instagram.com']],
  ['TikTok', ['tiktok.com']],
  ['Reddit', ['reddit.com']],
  ['Twitch', ['twitch.tv']],
  ['Spotify', ['spotify.com']],
  ['SoundCloud', ['soundcloud.com']],
  ['Vimeo', ['vimeo.com']],
  ['GitHub', ['github.com']],
  ['Discord', ['discord.gg', 'discord.com']],
  ['Bluesky', ['bsky.app']],
  ['Rumble', ['rumble.com']],
  ['Kick', ['kick.com']],
  ['Telegram', ['t.me', 'telegram.org']],
];

export function classifyRichLink(url: string | null | undefined): RichLinkType {
  if (!url || typeof url !== 'string') return { kind: 'other' };
  const videoId = youtubeVideoId(url);
  if (videoId) return { kind: 'youtube', videoId };
  const tweet = TWITTER_STATUS.exec(url);
  if (tweet) return { kind: 'twitter', tweetId: tweet[1] };
  for (const [service, hosts] of SERVICES) {
    if (hosts.some((host) => url.includes(host))) return { kind: 'service', service };
  }
  return { kind: 'other' };
}
