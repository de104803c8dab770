// Fixed board knowledge: 4chan's board groups, the video feed's boards and
// the boards that count as NSFW when a board carries no rating of its own.

export interface BoardCategory {
  name: string;
  boards: string[];
}

export const boardCategories: readonly BoardCategory[] = [
  { name: 'Anime & Manga', boards: ['a', 'c', 'w', 'm', 'cgl'] },
  { name: 'Otaku Culture', boards: ['jp', 'f', 'n'] },
  { name: 'Virtual YouTubers', boards: ['vt'] },
  { name: 'Video Games', boards: ['v', 'vg', 'vm', 'vmg', 'vp'] },
  { name: 'Gaming Genres', boards: ['vr', 'vrpg', 'vst'] },
  { name: 'Technology', boards: ['g', 'sci'] },
  { name: 'Entertainment', boards: ['co', 'tv'] },
  { name: 'Sports', boards: ['sp', 'xs', 'pw', 'fit'] },
  { name: 'Hobbies', boards: ['k', 'o', 'an', 'tg', 'out', 'toy'] },
  { name: 'Academics', boards: ['his', 'int', 'lit'] },
  { name: 'Art & Design', boards: ['i', 'po', 'ic', '3', 'gd', 'diy', 'wg'] },
  { name: 'Media', boards: ['p', 'mu', 'wsg', 'qst'] },
  { name: 'Lifestyle', boards: ['ck', 'fa'] },
  { name: 'Community', boards: ['adv', 'lgbt', 'mlp', 'wsr', 'vip'] },
  { name: 'Discussion', boards: ['biz', 'trv', 'x', 'news'] },
  { name: 'Misc (NSFW)', boards: ['b', 'r9k', 'pol', 'bant', 'soc', 's4s'] },
  { name: 'Adult (NSFW)', boards: ['s', 'hc', 'hm', 'h', 'e', 'u', 'd', 'y', 't', 'hr', 'gif', 'aco', 'r', 'cm'] },
];

/** The boards of the video feed's default tab. */
export const videoBoards: readonly string[] = ['wsg', 'gif', 'v', 'vg', 'sp', 'ck', 'wg'];

/** The boards of the last two groups. */
export const nsfwBoards: ReadonlySet<string> = new Set([
  'b', 'r9k', 'pol', 'bant', 'soc', 's4s',
  's', 'hc', 'hm', 'h', 'e', 'u', 'd', 'y', 't', 'hr', 'gif', 'aco', 'r', 'cm',
]);
