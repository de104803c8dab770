// The user's settings. Every field of AppSettings is persisted under
// "driftwell-settings-v1"; `hasHydrated` tells whether the stored record has
// loaded (or failed to load, in which case the defaults stay).
import { createPersistedStore } from '../persist/persistedStore';
import { persistKeys } from '../persist/persistKeys';
import { isUsableTextSetting } from '../theme/textRanges';
import { accentHex } from './accentColors';
import { defaultSettings, pickSettings, type AppSettings } from './appSettings';
import { migrateSettings } from './migrateSettings';
import { normalizeBoardViewMode, normalizeLanguage, normalizeThreadViewMode } from './normalizers';

type Setter<K extends keyof AppSettings> = (value: AppSettings[K]) => void;

export interface SettingsActions {
  setTheme: Setter<'theme'>;
  setAccentColor: Setter<'accentColor'>;
  setTrueBlackMode: Setter<'trueBlackMode'>;
  setShowNsfw: Setter<'showNsfw'>;
  setBlurNsfw: Setter<'blurNsfw'>;
  setTextOnlyMode: Setter<'textOnlyMode'>;
  setFontScale: Setter<'fontScale'>;
  setLineHeight: Setter<'lineHeight'>;
  setFontDesign: Setter<'fontDesign'>;
  setAutoplayVideos: Setter<'autoplayVideos'>;
  setAutoplayGifs: Setter<'autoplayGifs'>;
  setPlayVideoWithAudio: Setter<'playVideoWithAudio'>;
  setShowLinkPreviews: Setter<'showLinkPreviews'>;
  setAutoTranslatePosts: Setter<'autoTranslatePosts'>;
  setTranslationTargetLanguage: (value: string) => void;
  setHighlightGets: Setter<'highlightGets'>;
  setShowThreadLifetime: Setter<'showThreadLifetime'>;
  setShowThreadMinimap: Setter<'showThreadMinimap'>;
  setShowThreadScrollButtons: Setter<'showThreadScrollButtons'>;
  setReduceMotion: Setter<'reduceMotion'>;
  setAutoSaveDyingThreads: Setter<'autoSaveDyingThreads'>;
  setThumbnailOnRight: Setter<'thumbnailOnRight'>;
  setRestoreNavigation: Setter<'restoreNavigation'>;
  setDefaultBoardViewMode: (value: string) => void;
  setDefaultThreadViewMode: (value: string) => void;
  toggleFavoriteBoard: (boardId: string) => void;
  setCatalogPaneWidth: Setter<'catalogPaneWidth'>;
  setUseTriPaneLayout: Setter<'useTriPaneLayout'>;
  setSidebarCollapsed: Setter<'sidebarCollapsed'>;
  setSelectedSource: Setter<'selectedSource'>;
  setDownloadsDirectory: Setter<'downloadsDirectory'>;
  setDownloadsSortByType: Setter<'downloadsSortByType'>;
  setDownloadsImagesFolder: Setter<'downloadsImagesFolder'>;
  setDownloadsVideosFolder: Setter<'downloadsVideosFolder'>;
  setDownloadsOtherFolder: Setter<'downloadsOtherFolder'>;
  resetUiLayout: () => void;
  getAccentHex: () => string;
}

export type SettingsState = AppSettings & SettingsActions & { hasHydrated: boolean };

/** The stored record without text settings that are no finite positive number (the defaults stay). */
function usableStored(stored: Partial<AppSettings> | undefined): Partial<AppSettings> | undefined {
  if (!stored) return stored;
  const out = { ...stored };
  for (const key of ['fontScale', 'lineHeight'] as const) {
    if (key in out && !isUsableTextSetting(out[key])) delete out[key];
  }
  return out;
}

export const useSettingsStore = createPersistedStore<SettingsState, AppSettings>({
  key: persistKeys.settings,
  partialize: pickSettings,
  create: (set, get) => {
    const plain = <K extends keyof AppSettings>(key: K): Setter<K> => (value) => set({ [key]: value } as Partial<SettingsState>);
    // Font scale and line height: a value that is no finite positive number is refused.
    const textSetting = (key: 'fontScale' | 'lineHeight'): Setter<typeof key> => (value) => {
      if (isUsableTextSetting(value)) set({ [key]: value });
    };
    return {
      ...defaultSettings,
      hasHydrated: false,
      setTheme: plain('theme'),
      setAccentColor: plain('accentColor'),
      setTrueBlackMode: plain('trueBlackMode'),
      setShowNsfw: (value) => set(value ? { showNsfw: true } : { showNsfw: false, selectedSource: '4chan' }),
      setBlurNsfw: plain('blurNsfw'),
      setTextOnlyMode: plain('textOnlyMode'),
      setFontScale: textSetting('fontScale'),
      setLineHeight: textSetting('lineHeight'),
      setFontDesign: plain('fontDesign'),
      setAutoplayVideos: plain('autoplayVideos'),
      setAutoplayGifs: plain('autoplayGifs'),
      setPlayVideoWithAudio: plain('playVideoWithAudio'),
      setShowLinkPreviews: plain('showLinkPreviews'),
      setAutoTranslatePosts: plain('autoTranslatePosts'),
      setTranslationTargetLanguage: (value) => set({ translationTargetLanguage: normalizeLanguage(value) }),
      setHighlightGets: plain('highlightGets'),
      setShowThreadLifetime: plain('showThreadLifetime'),
      setShowThreadMinimap: plain('showThreadMinimap'),
      setShowThreadScrollButtons: plain('showThreadScrollButtons'),
      setReduceMotion: plain('reduceMotion'),
      setAutoSaveDyingThreads: plain('autoSaveDyingThreads'),
      setThumbnailOnRight: plain('thumbnailOnRight'),
      setRestoreNavigation: plain('restoreNavigation'),
      setDefaultBoardViewMode: (value) => set({ defaultBoardViewMode: normalizeBoardViewMode(value) }),
      setDefaultThreadViewMode: (value) => set({ defaultThreadViewMode: normalizeThreadViewMode(value) }),
      toggleFavoriteBoard: (boardId) =>
        set((s) => ({
          favoriteBoards: s.favoriteBoards.includes(boardId)
            ? s.favoriteBoards.filter((id) => id !== boardId)
            : [...s.favoriteBoards, boardId],
        })),
      setCatalogPaneWidth: plain('catalogPaneWidth'),
      setUseTriPaneLayout: plain('useTriPaneLayout'),
      setSidebarCollapsed: plain('sidebarCollapsed'),
      setSelectedSource: plain('selectedSource'),
      setDownloadsDirectory: plain('downloadsDirectory'),
      setDownloadsSortByType: plain('downloadsSortByType'),
      setDownloadsImagesFolder: plain('downloadsImagesFolder'),
      setDownloadsVideosFolder: plain('downloadsVideosFolder'),
      setDownloadsOtherFolder: plain('downloadsOtherFolder'),
      resetUiLayout: () =>
        set({
          catalogPaneWidth: 480,
          useTriPaneLayout: true,
          sidebarCollapsed: false,
          thumbnailOnRight: false,
          restoreNavigation: false,
          defaultBoardViewMode: 'catalog',
          defaultThreadViewMode: 'normal',
          showThreadMinimap: false,
          showThreadScrollButtons: false,
        }),
      getAccentHex: () => accentHex(get().accentColor),
    };
  },
  merge: (stored, current, early) => ({
    ...migrateSettings(stored, { ...current, ...usableStored(stored) }),
    ...early,
    hasHydrated: true,
  }),
  // Unreadable settings: carry on with the defaults rather than wait for ever.
  onLoadFailed: (store) => store.setState({ hasHydrated: true }),
});

export type { AppSettings } from './appSettings';
