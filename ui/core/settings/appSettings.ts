import type { BoardViewMode, ThreadViewMode } from './normalizers';

export const SETTINGS_DEFAULTS_REVISION = 2;

export type ThemeSetting = 'dark' | 'light' | 'system';
export type FontDesign = 'system' | 'mono' | 'serif' | 'rounded';

/** The user's settings, in the order the stored record lists them. */
export interface AppSettings {
  defaultsRevision: number;
  theme: ThemeSetting | (string & {});
  accentColor: string;
  trueBlackMode: boolean;
  showNsfw: boolean;
  blurNsfw: boolean;
  textOnlyMode: boolean;
  fontScale: number;
  lineHeight: number;
  fontDesign: FontDesign | (string & {});
  autoplayVideos: boolean;
  autoplayGifs: boolean;
  playVideoWithAudio: boolean;
  showLinkPreviews: boolean;
  autoTranslatePosts: boolean;
  translationTargetLanguage: string;
  highlightGets: boolean;
  showThreadLifetime: boolean;
  showThreadMinimap: boolean;
  showThreadScrollButtons: boolean;
  reduceMotion: boolean;
  autoSaveDyingThreads: boolean;
  thumbnailOnRight: boolean;
  restoreNavigation: boolean;
  defaultBoardViewMode: BoardViewMode;
  defaultThreadViewMode: ThreadViewMode;
  favoriteBoards: string[];
  catalogPaneWidth: number;
  useTriPaneLayout: boolean;
  sidebarCollapsed: boolean;
  selectedSource: string;
  downloadsDirectory: string | null;
  downloadsSortByType: boolean;
  downloadsImagesFolder: string;
  downloadsVideosFolder: string;
  downloadsOtherFolder: string;
}

export const defaultSettings: AppSettings = {
  defaultsRevision: SETTINGS_DEFAULTS_REVISION,
  theme: 'dark',
  accentColor: 'blue',
  trueBlackMode: false,
  showNsfw: false,
  blurNsfw: true,
  textOnlyMode: false,
  fontScale: 1,
  lineHeight: 1.5,
  fontDesign: 'system',
  autoplayVideos: false,
  autoplayGifs: true,
  playVideoWithAudio: false,
  showLinkPreviews: true,
  autoTranslatePosts: false,
  translationTargetLanguage: 'system',
  highlightGets: false,
  showThreadLifetime: false,
  showThreadMinimap: false,
  showThreadScrollButtons: false,
  reduceMotion: false,
  autoSaveDyingThreads: false,
  thumbnailOnRight: false,
  restoreNavigation: false,
  defaultBoardViewMode: 'catalog',
  defaultThreadViewMode: 'normal',
  favoriteBoards: ['v', 'g', 'a', 'co', 'tv'],
  catalogPaneWidth: 480,
  useTriPaneLayout: true,
  sidebarCollapsed: false,
  selectedSource: '4chan',
  downloadsDirectory: null,
  downloadsSortByType: true,
  downloadsImagesFolder: 'Images',
  downloadsVideosFolder: 'Videos',
  downloadsOtherFolder: 'Other',
};

/** The persisted record: every settings key, defaultsRevision first. */
export const settingsKeys = Object.keys(defaultSettings) as (keyof AppSettings)[];

export function pickSettings(source: AppSettings): AppSettings {
  const out = {} as Record<string, unknown>;
  for (const k of settingsKeys) out[k] = source[k];
  return out as unknown as AppSettings;
}
