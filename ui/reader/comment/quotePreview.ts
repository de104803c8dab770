/** What a quote link's hover card shows of the quoted post (the thread page builds it). */
export interface QuotePreview {
  postId: number;
  subject?: string;
  name?: string;
  posterId?: string;
  snippet: string;
  /** Unix seconds. */
  time?: number;
  replyCount?: number;
}
