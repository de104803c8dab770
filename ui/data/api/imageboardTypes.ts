// The records the page shares about imageboard data, in 4chan's JSON shape
// (the proxy maps every source to it). Fields the page does not read are
// carried along unread.

/** One entry of a source's board list. */
export interface Board {
  board: string;
  title: string;
  ws_board?: number | string;
  bump_limit?: number;
  is_nsfw?: boolean | number | string;
  nsfw?: boolean | number | string;
  category?: string;
  [field: string]: unknown;
}

/** One post. Flags are 1 when set, absent or 0 otherwise. */
export interface Post {
  no: number;
  resto?: number;
  time?: number;
  now?: string;
  name?: string;
  trip?: string;
  id?: string;
  capcode?: string;
  country?: string;
  country_name?: string;
  board_flag?: string;
  flag_name?: string;
  sub?: string;
  com?: string;
  tim?: number;
  filename?: string;
  ext?: string;
  fsize?: number;
  w?: number;
  h?: number;
  tn_w?: number;
  tn_h?: number;
  md5?: string;
  spoiler?: number;
  filedeleted?: number;
  sticky?: number;
  closed?: number;
  archived?: number;
  replies?: number;
  images?: number;
  last_modified?: number;
  archive_thumb_url?: string;
  archive_file_url?: string;
  cleanText?: string;
  [field: string]: unknown;
}

/** One catalog entry as the stores keep it. */
export interface CatalogThread {
  op: Post;
  /** Always empty: the catalog carries no replies. */
  recentReplies: Post[];
  boardId: string;
}

/** A catalog page as the proxy sends it. */
export interface CatalogPage {
  page?: number;
  threads?: Post[];
}
